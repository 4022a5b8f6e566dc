#pragma once

#include <array>

#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/pages/common/environment.h"

namespace klv::app {

/// One of the four steps from a fresh install to a working VPN.
struct SetupStep {
  int number;
  QString title;
  Condition done;
  Text detail;
  /// A button while the step can be taken, and otherwise nothing.
  View action;

  /// The number, or a tick on green.
  View mark() const;
  /// The title, which fades once the step is done.
  View heading() const;
};

/// The panel's checklist has smaller buttons than the window's, and also gives the addresses.
enum class Checklist { window, panel };

/// For the hub's selected network, which is the one that `openNetwork` must show.
std::array<SetupStep, 4> setupSteps(const Environment& env, Checklist kind, const Action& openNetwork);

}  // namespace klv::app
