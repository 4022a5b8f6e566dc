#include "apps/desktop/kit/reaction.h"

#include <QCoreApplication>
#include <QTimer>
#include <map>
#include <utility>

namespace klv::kit {
namespace {

class Scheduler : public QObject {
 public:
  static Scheduler& shared() {
    static Scheduler scheduler;
    return scheduler;
  }

  uint64_t nextRank(Reaction::Turn turn) {
    return ++made_ | (turn == Reaction::Turn::last ? uint64_t{1} << 63 : 0);
  }

  void add(uint64_t rank, Reaction* reaction) {
    due_.emplace(rank, reaction);
    // Ahead of the request to paint, so that no frame shows half an update.
    if (!std::exchange(posted_, true)) {
      QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
    }
  }

  void addIdle(uint64_t rank, Reaction* reaction) {
    if (idle_.empty()) QTimer::singleShot(1, this, [this] { runIdle(); });
    idle_.emplace(rank, reaction);
  }

  void remove(uint64_t rank) {
    due_.erase(rank);
    idle_.erase(rank);
  }

  void finish() {
    do {
      runIdle();
    } while (!idle_.empty());
  }

 private:
  void customEvent(QEvent*) override {
    runDue();
    posted_ = false;
  }

  void runDue() {
    while (!due_.empty()) due_.extract(due_.begin()).mapped()->run();
  }

  void runIdle() {
    due_.merge(std::exchange(idle_, {}));
    runDue();
  }

  uint64_t made_ = 0;
  bool posted_ = false;
  std::map<uint64_t, Reaction*> due_;
  std::map<uint64_t, Reaction*> idle_;
};

}  // namespace

Reaction::Reaction(std::function<void()> work, Turn turn)
    : work_(std::move(work)), rank_(Scheduler::shared().nextRank(turn)) {}

Reaction::~Reaction() { Scheduler::shared().remove(rank_); }

void Reaction::track(const std::function<void()>& read) {
  // Qt evaluates a binding at once, and again at each change. The second time it reads nothing, which also
  // unsubscribes it until the work has been done.
  reading_ = &read;
  probe_.setBinding([this] {
    if (reading_) {
      (*std::exchange(reading_, nullptr))();
    } else {
      schedule();
    }
    return false;
  });
}

void Reaction::schedule() { Scheduler::shared().add(rank_, this); }

void Reaction::scheduleWhenIdle() { Scheduler::shared().addIdle(rank_, this); }

void finishReactions() { Scheduler::shared().finish(); }

}  // namespace klv::kit
