#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "platform/desktop/preferences.h"

namespace klv::app {
namespace {

/// The preference that holds the key of the server that the user chose in a network.
QString chosenExitKey(const NetworkFile& network) { return "exit." + network.networkID.value_or(""); }

}  // namespace

QCoro::Task<bool> NetworkStore::sync(bool quiet) {
  if (!services_ || removed_ || !hasNodes() || busy.value()) co_return false;
  if (!quiet) co_return co_await perform(tr("Syncing…"), [this] { return syncNow(); });

  const auto self = shared_from_this();
  const Result<> synced = co_await syncNow();
  if (!synced) syncNote = tr("Last sync failed: %@", synced.error());
  co_return synced.has_value();
}

NetworkStore::Step NetworkStore::syncNow() {
  auto key = KLV_CO_TRY(secret(Secret::device));
  if (!key) key = KLV_CO_TRY(secret(Secret::admin));
  if (!key) co_return failure(tr("no key for this network"));

  // A reply that was built on an older copy lacks the edit that came after it, so it is never saved.
  QJsonObject reply;
  std::optional<QString> builtOn;
  do {
    builtOn = stored_.copy;
    reply = KLV_CO_TRY(co_await askInBackground({{"op", "sync"}, {"key", *key}}));
  } while (stored_.copy != builtOn);

  NetworkFile next = stored_;
  const bool hadEdits = std::exchange(next.pendingPush, false);
  KLV_CO_TRY(co_await saveAside(reply, next));

  const QDateTime now = services_->clock.date();
  const QString node = reply.value("node").toString(tr("a node"));
  QMap<QString, QDateTime> times = reached;
  times[node] = now;
  reached = times;
  lastSync = now;
  syncNote = tr("Synced with %@", node);
  // The app may have quit between an edit and the end of its delivery.
  if (hadEdits || reply.value("new_changes").toInt() > 0) co_await refreshTunnel();
  co_return {};
}

NetworkStore::Step NetworkStore::deliver() {
  // The sync may be going through the tunnel, so that is not moved before it has ended.
  const Result<> synced = co_await syncNow();
  co_await refreshTunnel();
  co_return synced;
}

QCoro::Task<bool> NetworkStore::useForTunnel(std::optional<QString> node) {
  co_return co_await perform(tr("Preparing the tunnel config…"), [&] -> Step {
    TunnelController& tunnel = services_->tunnel;
    const TunnelConfig config = KLV_CO_TRY(co_await tunnelConfig(node));
    if (!tunnel.applyConfig(config.text, configName()))
      co_return failure(tunnel.lastError.value().value_or(""));
    refreshNames();
    noteLeftOut(config.leftOut);

    platform::Preferences& preferences = *desktop().preferences;
    const auto noted =
        node ? preferences.set(chosenExitKey(stored_), *node) : preferences.remove(chosenExitKey(stored_));
    if (!noted) co_return failure(tr("Couldn't remember the chosen server: %@", noted.error()));
    co_return {};
  });
}

QCoro::Task<Result<NetworkStore::TunnelConfig>> NetworkStore::tunnelConfig(
    std::optional<QString> node) const {
  const auto wg = KLV_CO_TRY(secret(Secret::wg));
  if (!wg) co_return failure(tr("No WireGuard key for this computer in the keyring."));
  QJsonObject request = {{"op", "config"}, {"wg_private", *wg}};
  if (node) request["node"] = *node;
  const QJsonObject reply = KLV_CO_TRY(co_await askInBackground(std::move(request)));
  const QJsonValue config = reply.value("config");
  if (!config.isString()) co_return failure(tr("bad reply"));
  TunnelConfig made{config.toString()};
  for (const QJsonValue server : reply.value("dns_left_out").toArray())
    made.leftOut.append(server.toString());
  co_return made;
}

void NetworkStore::noteLeftOut(const QStringList& servers) {
  if (servers == std::exchange(leftOutNoted_, servers) || servers.isEmpty()) return;
  error =
      tr("The VPN leaves %@ out of this network's DNS servers, since it carries only IPv4 servers that it "
         "can reach. An admin can change them in the network's settings.",
         servers.join(", "));
}

/// Brings the tunnel's configuration in line with the network. Without an exit it keeps the one that it has.
QCoro::Task<> NetworkStore::refreshTunnel() {
  if (removed_ || !hasNetwork() || !tunnelUsesNetwork()) co_return;

  std::optional<QString> chosen = desktop().preferences->text(chosenExitKey(stored_));
  if (chosen && !summary.value()->node(*chosen).value_or(NetSummary::Node()).exit) {
    chosen.reset();
    // Should it stay on disk, the core passes over it as well.
    std::ignore = desktop().preferences->remove(chosenExitKey(stored_));
  }
  const auto self = shared_from_this();
  const uint64_t asked = ++tunnelRefreshes_;
  const auto config = co_await tunnelConfig(chosen);
  // Meanwhile the tunnel may have gone to another network, or the store to the bin.
  if (asked != tunnelRefreshes_ || removed_ || !tunnelUsesNetwork()) co_return;
  if (!config) co_return;
  if (!services_->tunnel.holdsConfig(config->text)) services_->tunnel.applyConfig(config->text, configName());
  noteLeftOut(config->leftOut);
}

QString NetworkStore::configName() const { return "network:" + networkID.value().value_or(""); }

bool NetworkStore::tunnelUsesNetwork() const {
  if (!services_) return previewActive_;
  return networkID.value() && services_->tunnel.configName.value() == configName();
}

}  // namespace klv::app
