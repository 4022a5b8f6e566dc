#include "apps/desktop/model/network/network_hub.h"
#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/support/outside_sentences.h"

namespace klv::app {
namespace {

Served servedOf(const Result<QJsonObject>& reply) {
  const auto list =
      reply ? NetCore::decode<Served::List>(reply->value("networks").toArray()) : fail(reply.error());
  if (list) return {*list};
  // The core's sentence reaches the store in the app's own words.
  const std::string notOperator =
      ownWords("only the person who installed this server can share it").toStdString();
  if (list.error().message.ends_with(notOperator)) return {Served::NotOperator()};
  return {Served::Failed{qstr(list.error())}};
}

}  // namespace

QCoro::Task<> NetworkStore::loadServed(NetSummary::Node node) {
  if (!services_ || !isAdmin()) co_return;
  const auto self = shared_from_this();
  const auto admin = adminKey(tr("Only an admin can do this."));
  Result<QJsonObject> reply;
  if (admin) {
    reply = co_await askInBackground({{"op", "served_networks"}, {"admin_key", *admin}, {"node", node.key}});
  } else {
    reply = fail(admin.error());
  }
  QMap<QString, Served> lists = served;
  lists[node.key] = servedOf(reply);
  served = lists;
}

QCoro::Task<bool> NetworkStore::shareServer(NetSummary::Node node) {
  co_return co_await perform(tr("Creating a share code…"), [&] -> Step {
    const QString admin = KLV_CO_TRY(adminKey(tr("Only an admin can share a server.")));
    const QJsonObject request = {
        {"op", "share_node"}, {"admin_key", admin}, {"node", node.key}, {"uses", 1}, {"days", 7}};
    const QJsonObject reply = KLV_CO_TRY(co_await askInBackground(request));
    lastShare = ShareResult{node.key, reply["link"].toString(),
                            QDateTime::fromSecsSinceEpoch(reply["expires"].toInteger())};
    co_return {};
  });
}

void NetworkStore::clearShare() {
  if (services_) lastShare = std::nullopt;
}

QCoro::Task<bool> NetworkStore::unshare(NetSummary::Node node, ServedNetwork network) {
  const auto self = shared_from_this();
  const bool stopped = co_await perform(tr("Stopping sharing with %@…", network.name), [&] -> Step {
    const QString admin = KLV_CO_TRY(adminKey(tr("Only an admin can do this.")));
    const QJsonObject request = {
        {"op", "unshare"}, {"admin_key", admin}, {"node", node.key}, {"network_id", network.networkID}};
    KLV_CO_TRY(co_await askInBackground(request));
    co_return {};
  });
  if (stopped) co_await loadServed(node);
  co_return stopped;
}

std::optional<ShareInfo> NetworkStore::shareInfo(const QString& code) {
  const QString pasted = code.trimmed();
  if (!pasted.startsWith("klv://share/")) return std::nullopt;
  const auto reply = NetCore::call({{"op", "share_info"}, {"link", pasted}});
  const auto info = NetCore::decode<ShareInfo>(reply.value_or(QJsonObject()));
  return info ? std::optional(*info) : std::nullopt;
}

QCoro::Task<bool> NetworkStore::adoptShared(QString link, QString name) {
  co_return co_await perform(tr("Adding the shared server…"), [&] -> Step {
    const QString admin = KLV_CO_TRY(adminKey(tr("Only an admin of this network can add servers.")));
    QJsonObject request = {{"op", "adopt_shared"}, {"admin_key", admin}, {"link", link.trimmed()}};
    if (const QString chosen = name.trimmed(); !chosen.isEmpty()) request["name"] = chosen;
    // Not an `edit`, since the code is spent now. What a quiet sync may have brought meanwhile comes again.
    const QJsonObject reply = KLV_CO_TRY(co_await askInBackground(request));
    KLV_CO_TRY(save(reply, stored_));
    if (hub_) hub_->pendingShare = std::nullopt;

    busy = tr("Syncing…");
    if (!co_await deliver()) syncNote = tr("Added; the next sync will confirm it.");
    co_return {};
  });
}

}  // namespace klv::app
