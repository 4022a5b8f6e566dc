/*
 * Compares each sample of socket counters with the one before and books the difference to the
 * application that owns the socket. Sockets are remembered from one sample to the next, accounts
 * for as long as the ledger lives, so an application keeps its totals after its sockets close. The
 * result is a sorted copy of the accounts.
 */
#include "apps/desktop/model/activity/activity_ledger.h"

#include <QLocale>

#include "apps/desktop/model/tunnel/google.h"

namespace klv::app {
namespace {

/// A counter that went backwards moved nothing.
uint64_t growth(uint64_t before, uint64_t now) { return now > before ? now - before : 0; }

// Applications come first, then the system services, then the tunnel. Lower case puts "apple"
// before "Mail", and the id settles equal names, so that rows do not swap places between samples.
auto displayOrder(const ActivityApp& app) {
  const int rank = app.id == ActivityApp::tunnelID ? 2 : app.id == ActivityApp::systemID ? 1 : 0;
  return std::tuple(rank, QLocale().toLower(app.name), app.id);
}

}  // namespace

std::vector<ActivityApp> ActivityLedger::record(const std::vector<RawConnection>& sample,
                                                const Routing& routing, Instant now) {
  // The first sample has no predecessor and gives an interval of 0, which the floor of half a
  // second keeps out of the divisions below. Two samples 0.1 s apart are also divided by 0.5.
  const double interval = std::max<Seconds>(now - lastSample_.value_or(now), 500ms).count();
  lastSample_ = now;
  for (auto& [id, account] : accounts_) {
    account.app.connections.clear();
    account.app.rateIn = account.app.rateOut = 0;
  }

  const QHash<QString, Socket> earlier = std::exchange(sockets_, {});
  for (const RawConnection& raw : mergeUnconnected(sample, routing.tunnelInterface)) {
    // A socket that the last sample lacks is new, with all its bytes. Without a last sample it may be days
    // old.
    const Counts counters{raw.bytesIn, raw.bytesOut};
    // The map is also empty after a sample that listed nothing, so the next one is a new baseline.
    // A counter that starts at 9000 and then reads 10000 has moved 0 and then 1000 bytes.
    const Socket before = earlier.empty() ? Socket{counters} : earlier.value(raw.key);
    const Counts moved{growth(before.counters.in, counters.in), growth(before.counters.out, counters.out)};
    const Counts total{before.total.in + moved.in, before.total.out + moved.out};
    sockets_[raw.key] = {counters, total};

    const ActivityApp group = groups_.groupFor(raw);
    // An account that exists keeps its totals and its first name; the new row is used just for an
    // id not seen before.
    auto& [app, listed] = accounts_.try_emplace(group.id, group).first->second;
    app.totalIn += moved.in;
    app.totalOut += moved.out;

    const auto route = classify(raw, routing);
    // The totals above already include this socket, although it gets no row and adds nothing to
    // the rates. A local socket gets one once it has moved a byte since sampling began.
    if (!route || (route == ActivityRoute::local && total.in + total.out == 0)) continue;
    const ActivityConnection& added = app.connections.emplace_back(
        raw.key, raw.proto, raw.remote, raw.port, raw.interface, *route, total.in, total.out,
        moved.in / interval, moved.out / interval, isGoogleAddress(raw.remote));
    app.rateIn += added.rateIn;
    app.rateOut += added.rateOut;
    // This is not taken back, so an application stays in the list, as idle, when its connections
    // are gone.
    listed = true;
  }
  return listing();
}

std::vector<ActivityApp> ActivityLedger::listing() const {
  std::vector<ActivityApp> apps;
  for (const auto& [id, account] : accounts_) {
    if (!account.listed) continue;
    std::ranges::sort(apps.emplace_back(account.app).connections, {},
                      [](const ActivityConnection& it) { return std::tie(it.remote, it.port, it.id); });
  }
  std::ranges::sort(apps, {}, displayOrder);
  // Without the minimum, resize would pad a shorter list with empty rows.
  apps.resize(std::min(apps.size(), maxApps));
  return apps;
}

}  // namespace klv::app
