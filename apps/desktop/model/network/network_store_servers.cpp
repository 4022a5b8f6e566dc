#include <QFileInfo>

#include "apps/desktop/model/install/ssh_installer.h"
#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/model/tunnel/location_audit.h"

namespace klv::app {

QCoro::Task<bool> NetworkStore::addServer(SSHTarget target, HostKey hostKey, ServerDetails details) {
  co_return co_await perform(tr("Connecting to %@…", target.host), [&] -> Step {
    const QString admin = KLV_CO_TRY(adminKey(tr("Only an admin of this network can add servers.")));
    const QJsonObject node = KLV_CO_TRY(co_await installNode(target, hostKey, details, admin));

    // It is listed already when an earlier try got no further than the import.
    if (!summary.value()->node(node["node_key"].toString())) {
      busy = tr("Adding the node to the network…");
      const QJsonObject request = {
          {"op", "add_node"}, {"admin_key", admin}, {"init", node}, {"name", details.name}};
      KLV_CO_TRY(co_await edit(request, /*markPending=*/false));
    }

    busy = tr("Sending the network to the node…");
    const auto log = QByteArray::fromBase64Encoding(stored_.copy.value_or("").toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!log || log.decoded.isEmpty()) co_return failure(tr("no log"));
    KLV_CO_TRY(co_await SSHInstaller::importLog(target, hostKey, log.decoded, services_->clock));
    // An invite made the moment that this ends must find a server that knows the network.
    busy = tr("Waiting for %@ to serve the network…", details.name);
    KLV_CO_TRY(co_await awaitServed(node["node_key"].toString(), details.name, admin));
    co_await refreshTunnel();
    co_return {};
  });
}

/// The agent takes an imported log in on its next look at its files, a few seconds after the import.
NetworkStore::Step NetworkStore::awaitServed(QString node, QString name, QString admin) {
  constexpr auto patience = 30s, between = 1s;
  const Instant deadline = services_->clock.now() + patience;
  const auto self = shared_from_this();
  while (true) {
    const Result<QJsonObject> reply =
        co_await askInBackground({{"op", "served_networks"}, {"admin_key", admin}, {"node", node}});
    if (reply) {
      const auto listed = NetCore::decode<Served::List>(reply->value("networks").toArray());
      const QString network = networkID.value().value_or("");
      if (listed && std::ranges::any_of(
                        *listed, [&](const ServedNetwork& served) { return served.networkID == network; }))
        co_return {};
    }
    if (services_->clock.now() >= deadline) {
      co_return failure(tr(
          "%@ has the network but doesn't serve it yet. Check that its klv-agent service runs, then add it "
          "again.",
          name));
    }
    co_await Pause{services_->clock, between};
  }
}

NetworkStore::Reply NetworkStore::installNode(SSHTarget target, HostKey hostKey, ServerDetails details,
                                              QString adminSecret) {
  SSHInstaller::Options options{.binary = qstr((desktop().folders.programs / "klv-node").native()),
                                .wgInterface = details.wgInterface,
                                .country = details.country.trimmed().toUpper(),
                                .timeZone = details.timeZone.trimmed()};
  if (!QFileInfo(options.binary).isFile())
    co_return failure(
        tr("This build has no klv-node inside (run scripts/build-node-linux.sh, then rebuild)."));

  // There are none before the first server, which makes them up.
  const QJsonObject parameters = KLV_CO_TRY(co_await askInBackground({{"op", "obfuscation"}}));
  if (const QString text = parameters.value("text").toString(); !text.isEmpty()) options.obfuscation = text;
  if (options.timeZone.isEmpty())
    options.timeZone = LocationAudit::targetZone(options.country, std::nullopt).value_or("");
  const QJsonObject admin =
      KLV_CO_TRY(co_await NetCore::run({{"op", "public_code"}, {"secret", adminSecret}}, services_->core));
  options.operatorKey = admin["public"].toString();

  co_return co_await SSHInstaller::install(
      target, hostKey, options, [this](const QString& step) { busy = step; }, services_->clock);
}

QCoro::Task<bool> NetworkStore::removeNode(const NetSummary::Node& node) {
  return change(tr("Removing %@…", node.name), Signer::admin, {{"op", "remove_node"}, {"node", node.key}});
}

QCoro::Task<bool> NetworkStore::setPool(const NetSummary::Node& node, int prefix) {
  return change(tr("Changing the pool…"), Signer::admin,
                {{"op", "set_pool"}, {"node", node.key}, {"prefix", prefix}});
}

QCoro::Task<bool> NetworkStore::saveSettings(const QStringList& dns, const QStringList& transports) {
  return change(tr("Saving settings…"), Signer::admin,
                {{"op", "set_settings"},
                 {"dns", QJsonArray::fromStringList(dns)},
                 {"transports", QJsonArray::fromStringList(transports)}});
}

}  // namespace klv::app
