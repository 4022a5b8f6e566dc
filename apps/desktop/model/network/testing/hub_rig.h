#pragma once

#include <QSemaphore>

#include "apps/desktop/model/network/network_hub.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/testing/manual_clock.h"
#include "apps/desktop/support/testing/qt.h"
#include "core/base/testing/temp_folder.h"
#include "platform/desktop/memory_keychain.h"

namespace klv::testing {

/// A hub on the real core and real files. Only the answers to "sync" are the test's.
class HubRig : public ::testing::Test {
 protected:
  HubRig();
  ~HubRig() override;

  /// Starts a new hub on what the last one left.
  void relaunch();

  /// Puts a network that this machine owns on disk and in the keychain, and relaunches.
  app::NetworkHub::Store seed(const QString& name, const QStringList& servers = {"Berlin", "Oslo"});

  fs::path fileOf(const app::NetworkStore& store) const;
  app::NetworkFile onDisk(const app::NetworkStore& store) const;

  /// Another admin makes that edit on this store's copy, and the next sync brings it.
  void editElsewhere(const app::NetworkStore& store, QJsonObject request);

  /// The next sync that succeeds does not come back until `letGo` is released.
  void holdNextSync();

  TempFolder folder;
  ManualClock clock;
  std::shared_ptr<platform::MemoryKeychain> keychain = std::make_shared<platform::MemoryKeychain>();
  platform::Desktop desktop;
  std::unique_ptr<app::TunnelController> tunnel;
  std::unique_ptr<app::NetworkHub> hub;

  std::atomic<bool> serversUp = true;
  /// So many syncs more find Berlin set up but not serving the network yet.
  std::atomic<int> notServingFor = 0;
  std::atomic<int> syncs = 0;
  QSemaphore letGo;
  /// What the name forwarder was last told to serve.
  std::optional<std::vector<app::NetNames::Serve>> serving;

 private:
  Result<QJsonObject> answer(const QJsonObject& request);

  std::atomic<bool> holdsSync_ = false;
  std::optional<QJsonObject> news_;
};

}  // namespace klv::testing
