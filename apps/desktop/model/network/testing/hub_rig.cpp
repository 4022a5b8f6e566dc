#include "apps/desktop/model/network/testing/hub_rig.h"

#include "apps/desktop/support/outside_sentences.h"

namespace klv::testing {
namespace {

using namespace app;

QString randomKey() { return must(NetCore::call({{"op", "new_admin_key"}})).value("public").toString(); }

QJsonObject installedNode() {
  return {{"node_key", randomKey()},
          {"wg_key", randomKey()},
          {"tls_pin", randomKey()},
          {"endpoints", QJsonArray{"127.0.0.1:1", "tls://127.0.0.1:1"}},
          {"obfuscation",
           "Jc=4\nJmin=40\nJmax=70\nS1=20\nS2=30\nS3=40\nS4=16\nH1=1111\nH2=2222\nH3=3333\nH4=4444\n"}};
}

}  // namespace

HubRig::HubRig() : desktop(platform::detachedDesktop()) {
  desktop.folders.data = folder / "Kalvoren";
  desktop.keychain = keychain;
  tunnel = std::make_unique<TunnelController>(desktop, clock);
  relaunch();
}

HubRig::~HubRig() {
  letGo.release();
  settle();
}

void HubRig::relaunch() {
  settle();
  hub = std::make_unique<NetworkHub>(
      NetworkServices{desktop, clock, *tunnel, [this](const auto& serve, const auto&) { serving = serve; },
                      std::bind_front(&HubRig::answer, this)});
}

NetworkHub::Store HubRig::seed(const QString& name, const QStringList& servers) {
  const NetworkHub::Store created = hub->adding;
  EXPECT_TRUE(QCoro::waitFor(created->create(name, "Ann", "laptop")));
  NetworkFile file = onDisk(*created);
  for (const QString& server : servers) {
    const QJsonObject request = {{"op", "add_node"},
                                 {"copy", *file.copy},
                                 {"init", installedNode()},
                                 {"name", server},
                                 {"admin_key", keychain->secrets["admin." + *file.networkID]}};
    file.copy = must(NetCore::call(request)).value("copy").toString();
  }
  must(file.write(fileOf(*created)));
  relaunch();
  return hub->store(*file.networkID);
}

fs::path HubRig::fileOf(const NetworkStore& store) const {
  return NetworksFolder(desktop).fileOf(*store.networkID.value());
}

NetworkFile HubRig::onDisk(const NetworkStore& store) const {
  return NetworkFile::read(fileOf(store)).value();
}

void HubRig::editElsewhere(const NetworkStore& store, QJsonObject request) {
  request["copy"] = *onDisk(store).copy;
  request["admin_key"] = keychain->secrets["admin." + *store.networkID.value()];
  news_ = must(NetCore::call(request));
  news_->insert("new_changes", 1);
}

void HubRig::holdNextSync() { holdsSync_ = true; }

Result<QJsonObject> HubRig::answer(const QJsonObject& request) {
  if (request["op"] != "sync") return NetCore::call(request);
  const bool isUp = serversUp;
  const bool isHeld = isUp && holdsSync_.exchange(false);
  ++syncs;
  if (!isUp) return fail("Berlin: timeout");
  if (notServingFor.fetch_sub(1) > 0) return fail("{}", ownWords("Berlin: no network yet").toStdString());
  if (isHeld) letGo.acquire();

  QJsonObject summaryRequest = request;
  summaryRequest["op"] = "summary";
  const QJsonValue id = KLV_TRY(NetCore::call(summaryRequest)).value("network_id");
  QJsonObject reply =
      std::exchange(news_, {}).value_or(QJsonObject{{"copy", request["copy"]}, {"network_id", id}});
  reply["node"] = "Berlin";
  return reply;
}

}  // namespace klv::testing
