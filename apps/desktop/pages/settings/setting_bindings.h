#pragma once

#include "apps/desktop/pages/common/environment.h"

// The settings as controls take them, for the settings window and the panel alike.

namespace klv::app {

/// The login item and the notifications. It reads the system once, and then shows what the user chose.
View desktopSection(const platform::Desktop& desktop);

Choices killSwitchChoices(TunnelController& tunnel);
Choices transportChoices(TunnelController& tunnel);

/// The field in which the user adds a server that goes around the VPN.
struct RuleEntry {
  State<QString> input;
  /// The last text was refused.
  State<bool> invalid;

  void add(TunnelController& tunnel) const;
  View field(TunnelController& tunnel) const;
  /// Nothing unless `invalid`.
  View complaint() const;
};

void removeRule(TunnelController& tunnel, const QUuid& id);

}  // namespace klv::app
