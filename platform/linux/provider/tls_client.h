#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>

#include "core/base/answer_wait.h"
#include "platform/linux/events/event_loop.h"
#include "platform/linux/provider/lookup.h"
#include "platform/linux/provider/tls_session.h"

namespace klv::platform {

/// A `TlsConnection` that reads on an event loop and seals on the sender's own thread. Light traffic leaves
/// from there at once; a large backlog leaves from the loop's thread, while the sender seals what comes next.
class TlsClient final : public TlsConnection, public std::enable_shared_from_this<TlsClient> {
 public:
  TlsClient(EventLoop& loop, TlsParameters parameters, TlsObserver& observer)
      : loop_(loop), lookups_(loop), parameters_(std::move(parameters)), observer_(&observer) {}

  /// Begins to connect if it has not yet, or is waiting; if it is ready, looks for a better path.
  void usePath(const std::vector<std::string>& nameServers);

  void send(ByteView bytes) override;
  void waitForRoom() override;
  std::optional<std::string> interfaceName() const override;
  void cancel() override;

 private:
  enum class State { waiting, connecting, ready, ended };

  void lookedUp(LookupResult addresses);
  void connectToNext();
  void attemptFailed(const Error& reason);
  Result<> open(const std::string& address);
  void close();

  void serve();
  void shakeHands();
  void receive();
  /// Needs `mutex_`.
  Result<> passOn();
  /// Needs `sending_`.
  Result<> flush();
  void roomMaybeMade();
  void end(void (TlsObserver::*report)(const Error&), const Error& reason);

  /// A call of `method` that is dropped once the connection is gone, and keeps it alive while it runs.
  template <class Method, class... Bound>
  auto weakly(Method method, Bound... bound) {
    return [weak = weak_from_this(), method, bound...](auto... arguments) {
      if (const auto self = weak.lock()) std::invoke(method, *self, bound..., std::move(arguments)...);
    };
  }

  EventLoop& loop_;
  Lookups lookups_;
  const TlsParameters parameters_;
  TlsObserver* observer_;
  State state_ = State::waiting;
  std::deque<std::string> untried_;
  Bytes received_ = Bytes(64 << 10);
  /// What did not fit takes its turn behind the queue's other work.
  EventLoop::Timer resumed_{loop_};

  /// Only the loop replaces these, under both locks. Writing needs the first, and flushing the second; no
  /// report holds either.
  std::mutex mutex_;
  std::mutex sending_;
  UniqueFd socket_;
  std::unique_ptr<TlsSession> session_;
  std::optional<EventLoop::Watch> watch_;
  /// The session's, for those who need the lock only if there is one.
  std::atomic<size_t> backlog_ = 0;
  /// Whether the loop's thread is busy with what it reads, and so had better leave sending to others.
  std::atomic<bool> readsMuch_ = false;
  std::mutex roomMutex_;
  std::condition_variable roomMade_;
  /// Across the network, so waiting is worth it on a near network only.
  AnswerWait answers_;
};

}  // namespace klv::platform
