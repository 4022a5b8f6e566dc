/*
 * Brings a network onto this machine, by creating it or by redeeming a link, and later checks that
 * the recovery phrase was written down. Both ways in store the keys in the keychain before `save`
 * writes the file, so a keychain failure leaves no new file behind. A join first runs the checks
 * that can fail without using up the invite, and `enter` then stores the reply and sets up the
 * tunnel where needed.
 */
#include "apps/desktop/model/network/network_hub.h"
#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/outside_sentences.h"

namespace klv::app {
namespace {

/// A reply that lacks one of them is refused before any of it is stored.
Result<> holdsTexts(const QJsonObject& reply, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    // A missing key reads as undefined, which is no string either. An empty string passes.
    if (!reply[key].isString()) return failure(tr("bad reply"));
  }
  return {};
}

}  // namespace

QCoro::Task<bool> NetworkStore::create(QString name, QString owner, QString deviceName) {
  // The request goes to the core without `base`, as there is no copy and no secret to add yet.
  // `save` then finds no `file_` and hands the store to the hub.
  co_return co_await perform(tr("Creating the network…"), [&] -> Step {
    const QJsonObject request = {
        {"op", "create_network"}, {"name", name}, {"owner", owner}, {"device_name", deviceName}};
    const QJsonObject reply = KLV_CO_TRY(co_await NetCore::run(request, services_->core));
    KLV_CO_TRY(holdsTexts(reply, {"network_id", "copy", "admin_key", "device_key", "wg_private"}));
    const QString id = reply["network_id"].toString();
    KLV_CO_TRY(storeSecret(Secret::admin, id, reply["admin_key"]));
    KLV_CO_TRY(storeSecret(Secret::device, id, reply["device_key"]));
    KLV_CO_TRY(storeSecret(Secret::wg, id, reply["wg_private"]));

    // Before the save, which shows the network: its first page is the phrase.
    recovery = Recovery{reply["root_phrase"].toString(), reply["root_qr"].toString()};
    const Result<> saved = save(reply, {.recoveryConfirmed = false});
    if (!saved) recovery = std::nullopt;
    co_return saved;
  });
}

bool NetworkStore::confirmRecovery(const QMap<int, QString>& answers) {
  // Without the check for no answers, the loop below would have nothing to compare and the phrase
  // would count as confirmed.
  if (!recovery.value() || answers.empty()) return false;
  const QStringList words = recovery.value()->phrase.split(' ', Qt::SkipEmptyParts);
  for (const auto [position, typed] : answers.asKeyValueRange()) {
    // With the phrase "oak river stone", position 1 typed as " River " becomes "river" and
    // matches, while position 3 is out of range and fails.
    if (position < 0 || position >= words.size() || words[position] != typed.trimmed().toLower())
      return false;
  }

  // The flag reaches the disk before the phrase is forgotten. If the write fails, the phrase is
  // still there for another try.
  NetworkFile next = stored_;
  next.recoveryConfirmed = true;
  if (const Result<> written = writeFile(next); !written) {
    error = qstr(written.error());
    return false;
  }
  recovery = std::nullopt;
  return true;
}

std::optional<LinkInfo> NetworkStore::linkInfo(const QString& link) {
  const auto reply = NetCore::call({{"op", "link_info"}, {"link", link}});
  if (!reply) return std::nullopt;
  LinkInfo info{reply->value("name").toString()};
  for (const QJsonValue node : reply->value("nodes").toArray()) {
    // A server named "berlin" in "DE" gives "berlin · DE", and one without a name gives just "DE".
    // One with neither still gets its line, an empty one.
    QStringList line;
    if (node["name"].isString()) line << node["name"].toString();
    if (const QString country = node["country"].toString(); !country.isEmpty()) line << country;
    info.nodes << line.join(" · ");
  }
  return info;
}

QCoro::Task<bool> NetworkStore::join(QString link, QString deviceName) {
  co_return co_await perform(tr("Joining…"), [&] -> Step {
    // The invite may be good for one try only, so whatever can be seen to fail has to fail before it.
    const QJsonObject linked = KLV_CO_TRY(services_->core({{"op", "link_info"}, {"link", link}}));
    KLV_CO_TRY(checkKeychain());
    if (const Result<> ready = NetworksFolder(desktop()).prepare(); !ready)
      co_return failure(tr("Couldn't save the network: %@", ready.error()));
    KLV_CO_TRY(co_await checkNotHere(linked["network_id"].toString()));

    const QJsonObject request = {{"op", "join"},
                                 {"link", link.trimmed()},
                                 {"device_name", deviceName},
                                 {"user_name", qstr(desktop().userFullName)}};
    co_return enter(KLV_CO_TRY(co_await NetCore::run(request, services_->core)));
  });
}

NetworkStore::Step NetworkStore::checkNotHere(QString network) {
  if (!hub_) co_return {};
  hub_->loadFiles();
  const auto present = hub_->store(network);
  // A network that is here but no longer accepts this device doesn't block the join, so a new
  // invite can replace it.
  if (!present || !co_await present->isStillAccepted()) co_return {};
  co_return failure(tr("%@ is already on this computer.", present->summary.value()->name));
}

/// True unless the network is known to have dropped this device, or the device its keys.
QCoro::Task<bool> NetworkStore::isStillAccepted() {
  // Three cases: a keychain that knows of no key means that the device can't connect, a keychain
  // that fails proves nothing, and a key that is there leaves the answer to the sync.
  const auto wg = secret(Secret::wg);
  if (wg && !*wg) co_return false;
  const Result<> synced = co_await syncNow();
  // The core's sentence reaches the store in the app's own words.
  const std::string dropped = ownWords("unknown or revoked key").toStdString();
  // Other failures, such as a server out of reach, don't show that the device was dropped.
  if (!synced && synced.error().message.contains(dropped)) co_return false;
  // With the keychain unreadable the summary may lack this device for that reason alone, so the
  // network still counts as accepted.
  co_return myDevice().has_value() || !checkKeychain();
}

Result<> NetworkStore::enter(const QJsonObject& reply) {
  KLV_TRY(holdsTexts(reply, {"network_id", "copy", "device_key", "wg_private", "config"}));
  const QString id = reply["network_id"].toString();
  KLV_TRY(storeSecret(Secret::device, id, reply["device_key"]));
  KLV_TRY(storeSecret(Secret::wg, id, reply["wg_private"]));
  if (hub_) KLV_TRY(hub_->makeRoomFor(id));

  // Read before the save, which adds this store to the hub's networks.
  const bool isFirstNetwork = !hub_ || hub_->networks.value().empty();
  lastSync = services_->clock.date();
  KLV_TRY(save(reply, {}));
  if (hub_) hub_->pendingLink = std::nullopt;

  // A tunnel that already runs on this network is rebuilt, without waiting for it. Otherwise the
  // reply's configuration is applied only for the first network here, so joining a second one
  // leaves the tunnel on the first.
  if (tunnelUsesNetwork()) {
    refreshTunnel();
  } else if (const QString config = reply["config"].toString(); isFirstNetwork && !config.isEmpty()) {
    services_->tunnel.applyConfig(config, configName());
  }
  // `save` read the names before the configuration was applied, when `takeNames` may have had no
  // tunnel to pass them to.
  refreshNames();
  return {};
}

}  // namespace klv::app
