/*
 * Runs two timers for a connected tunnel: one asks the provider for its counters, the other
 * measures the round trip to the node. Each keeps its state in an object of its own, and
 * destroying that object ends the timer and makes an answer still under way be ignored. A tick is
 * skipped while the previous request is out. The results go to properties, and a change between
 * silent and answering is also logged.
 */
#include "apps/desktop/model/tunnel/app_log.h"
#include "apps/desktop/model/tunnel/node_probe.h"
#include "apps/desktop/model/tunnel/notifier.h"
#include "apps/desktop/model/tunnel/provider_messages.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/background.h"
#include "apps/desktop/support/localization.h"
#include "platform/desktop/preferences.h"
#include "platform/desktop/vpn_manager.h"

namespace klv::app {
namespace {

constexpr auto pollInterval = 1s;
/// A poll that waited longer would hold up the next ones.
constexpr auto statsPatience = 2s;
/// Rates over a shorter time would be noise.
constexpr auto shortestSample = 200ms;
constexpr auto probeInterval = 4s;
constexpr auto silentAfter = 12s;

constexpr const char* eventsKey = "diag.events";
constexpr qsizetype maxEvents = 20;

/// A counter starts again when the tunnel switches.
double rate(uint64_t before, uint64_t now, Seconds elapsed) {
  // A counter that fell from 900 to 100 gives 0; the unsigned difference would wrap to a huge
  // number.
  return now > before ? static_cast<double>(now - before) / elapsed.count() : 0;
}

}  // namespace

void TunnelController::startPolling() {
  // applyState() calls this at every report while connected, so a running poll must keep its last
  // sample.
  if (polling_) return;
  polling_ = std::make_unique<Polling>();
  polling_->timer = clock_.every(pollInterval, [this] { fetchStats(); });
  fetchStats();
}

void TunnelController::stopPolling() {
  polling_.reset();
  stats = LiveStats();
  statsCurrent = true;
  history = std::vector<ThroughputSample>();
}

QCoro::Task<> TunnelController::fetchStats() {
  if (std::exchange(polling_->inFlight, true)) co_return;
  const auto stillPolling = polling_->lifetime.watch();
  const Result<std::string> answer = co_await desktop_.vpn->sendProviderMessage(statsMessage, statsPatience);
  // polling_ may be gone or replaced by now, so this check comes before any use of it.
  if (!stillPolling) co_return;
  polling_->inFlight = false;
  // A failed request is read as an empty text. Without a reply the last figures stay, and
  // statsCurrent tells that they are old.
  const auto reply = StatsReply::parse(answer.value_or(""));
  statsCurrent = reply.has_value();
  if (reply) update(*reply);
}

void TunnelController::update(const StatsReply& reply) {
  const Instant now = clock_.now();
  LiveStats next{.rxBytes = reply.rx, .txBytes = reply.tx};
  if (reply.handshakeMs >= 0) next.handshakeAge = static_cast<double>(reply.handshakeMs) / 1000;
  // The rates stay 0 for a first sample or one that follows too soon. The old totals are read from
  // stats, so it is replaced only afterwards.
  if (const auto last = std::exchange(polling_->lastSample, now); last && now - *last > shortestSample) {
    next.rxRate = rate(stats.value().rxBytes, reply.rx, now - *last);
    next.txRate = rate(stats.value().txBytes, reply.tx, now - *last);
  }
  stats = next;

  std::vector<ThroughputSample> samples = history;
  samples.push_back({next.rxRate, next.txRate});
  if (samples.size() > historyLength) samples.erase(samples.begin());
  history = std::move(samples);
}

void TunnelController::updateProbe() {
  const auto address = isConnected() && summary.value() ? summary.value()->nodeAddress : std::nullopt;
  // The same address keeps its probe, and with it the latency and the time of the last reply.
  if (probing_ && probing_->address == address) return;

  // After a switch, the notice would go on saying that the internet is paused for a node no longer in use.
  if (address && nodeSilent) Notifier(desktop_).remove("node");
  // Dropped before the fields are reset, so that a late answer from the old node cannot fill them
  // again.
  probing_.reset();
  latency = std::nullopt;
  setNodeSilent(false);
  silentFor = 0;
  if (!address) return;
  probing_ =
      std::make_unique<Probing>(*address, clock_.now(), clock_.every(probeInterval, [this] { probeNode(); }));
}

QCoro::Task<> TunnelController::probeNode() {
  if (std::exchange(probing_->inFlight, true)) co_return;
  const auto stillProbing = probing_->lifetime.watch();
  const std::optional<double> rtt =
      co_await inBackground([sockets = desktop_.tunnelSockets, address = probing_->address] {
        return NodeProbe::rtt(*sockets, address);
      });
  if (!stillProbing) co_return;
  probing_->inFlight = false;
  recordProbe(rtt);
}

void TunnelController::recordProbe(std::optional<double> rtt) {
  if (rtt) {
    probing_->lastReply = clock_.now();
    // An old value of 50 and a reply of 100 give 0.6 * 50 + 0.4 * 100 = 70, so a single slow reply
    // moves the figure only partly.
    latency = latency.value() ? 0.6 * *latency.value() + 0.4 * *rtt : *rtt;
  }
  const Seconds quiet = clock_.now() - probing_->lastReply;
  // The count starts when the probe is created. With no reply at all, the probe at 12 s is not yet
  // over the limit, and the one at 16 s reports silence.
  const bool silent = quiet > silentAfter;
  silentFor = silent ? quiet.count() : 0;
  if (silent == nodeSilent) return;
  setNodeSilent(silent);

  const QString node = summary.value()->nodeName;
  if (silent) {
    Notifier(desktop_).post("node", tr("%@ isn't responding", node),
                            killSwitch == KillSwitch::off || !lockInForce
                                ? tr("Apps may go out without the VPN until it is back.")
                                : tr("Internet is paused until it is back. Your IP stays hidden."));
  } else {
    Notifier(desktop_).post("node", tr("%@ is back", node), tr("Internet goes through the VPN again."));
  }
}

void TunnelController::setNodeSilent(bool silent) {
  if (silent == nodeSilent) return;
  nodeSilent = silent;

  const QString event =
      clock_.date().toUTC().toString(Qt::ISODate) + (silent ? " node silent" : " node answering");
  appLog.info(event);
  const QStringList events = diagnosticEvents() << event;
  logFailure(eventsKey,
             desktop_.preferences->setTexts(eventsKey, events.last(std::min(events.size(), maxEvents))));
}

QStringList TunnelController::diagnosticEvents() const { return desktop_.preferences->texts(eventsKey); }

}  // namespace klv::app
