#pragma once

#include <vector>

#include "apps/desktop/model/tunnel/bypass_rule.h"
#include "apps/desktop/model/tunnel/direct_app.h"
#include "apps/desktop/model/tunnel/kill_switch.h"
#include "apps/desktop/model/tunnel/transport_kind.h"
#include "core/base/result.h"

namespace klv::platform {
class Preferences;
}

namespace klv::app {

/// The tunnel's settings in the preferences. What is absent or does not decode reads as the default.
class StoredSettings {
 public:
  explicit StoredSettings(platform::Preferences& preferences) : preferences_(preferences) {}

  TransportKind transport() const;
  KillSwitch killSwitch() const;
  std::vector<BypassRule> bypass() const;
  std::vector<DirectApp> directApps() const;
  QString namesTable() const;

  Result<> store(TransportKind transport) const;
  Result<> store(KillSwitch killSwitch) const;
  Result<> store(const std::vector<BypassRule>& rules) const;
  Result<> store(const std::vector<DirectApp>& apps) const;
  Result<> storeNamesTable(const QString& table) const;

  /// An earlier version made preset rules for mail servers. They give way to the mail application.
  Result<> migratePresets() const;

 private:
  platform::Preferences& preferences_;
};

}  // namespace klv::app
