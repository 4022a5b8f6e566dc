/*
 * Counts the pages that show the activity and samples the sockets on a timer while there is at
 * least one. A tick reads the sockets, has the ledger work out the list on a background thread and
 * then publishes it in apps. All state of one run sits in Sampling, so dropping that object ends
 * the timer, forgets the totals and tells a suspended tick to give up.
 */
#include "apps/desktop/model/activity/activity_monitor.h"

#include "apps/desktop/model/activity/activity_ledger.h"
#include "apps/desktop/model/tunnel/net_stats_session.h"
#include "apps/desktop/support/background.h"

namespace klv::app {

struct ActivityMonitor::Sampling {
  NetStatsSession session;
  /// Only the one sample that is under way touches it, on its own thread.
  std::shared_ptr<ActivityLedger> ledger;
  Timer timer;
  // Set from the start of a tick until its list is published.
  bool inFlight = false;
  bool hasSampled = false;
  Lifetime lifetime;
};

ActivityMonitor::ActivityMonitor(const platform::Desktop& desktop, Clock& clock)
    : desktop_(desktop), clock_(clock) {}

ActivityMonitor::ActivityMonitor(const platform::Desktop& desktop, Clock& clock, Preview preview)
    : apps(std::move(preview.apps)), desktop_(desktop), clock_(clock), isPreview_(true) {}

ActivityMonitor::~ActivityMonitor() = default;

void ActivityMonitor::appear() {
  // A preview returns before it counts a viewer. For others, just the step from 0 to 1 starts a
  // run.
  if (isPreview_ || ++viewers_ > 1) return;
  // NOLINTNEXTLINE(modernize-make-unique): it takes no designated initializers
  sampling_.reset(new Sampling{.session = NetStatsSession(desktop_.sockets),
                               .ledger = std::make_shared<ActivityLedger>(desktop_.applications),
                               .timer = clock_.every(interval, [this] { tick(); })});
  measuring = true;
  // Samples at once, since the timer first fires after a whole interval.
  tick();
}

void ActivityMonitor::disappear() {
  // An extra call must not push the count below zero. From -1, the second of two later viewers
  // would bring it to 1, start a new run and lose the totals.
  viewers_ = std::max(viewers_ - 1, 0);
  if (viewers_ == 0) stop();
}

void ActivityMonitor::stop() {
  sampling_.reset();
  measuring = false;
}

QCoro::Task<> ActivityMonitor::tick() {
  // A tick that finds a sample still under way is dropped, not queued, so two threads never use
  // the ledger at once.
  if (std::exchange(sampling_->inFlight, true)) co_return;
  const auto alive = sampling_->lifetime.watch();
  const Result<std::vector<RawConnection>> sample = co_await sampling_->session.sample();
  // While the tick was suspended the run may have ended, or another may have taken its place, so
  // sampling_ must not be touched before this check.
  if (!alive) co_return;
  // Failing at the very first sample means that sampling does not work here, and the run ends. A
  // later failure counts as an empty sample instead. The viewers stay counted, so a new attempt
  // needs all of them to leave first.
  if (!sample && !sampling_->hasSampled) co_return stop();

  // The worker shares the ledger and the socket table and gets copies of the address and the
  // bypass flag. It can therefore finish after the run has ended, without reading members that the
  // main thread may change.
  std::vector<ActivityApp> listed =
      co_await inBackground([&sample, ledger = sampling_->ledger, sockets = desktop_.sockets,
                             address = tunnelAddress, bypass = hasBypassRules, now = clock_.now()] {
        // Each connection of the tunnel makes a new interface.
        const Routing routing{address ? sockets->tunnelHolding(*address) : std::nullopt, bypass};
        return ledger->record(sample.value_or(std::vector<RawConnection>()), routing, now);
      });
  if (!alive) co_return;

  sampling_->inFlight = false;
  sampling_->hasSampled = true;
  apps = std::move(listed);
}

}  // namespace klv::app
