#pragma once

#include "apps/desktop/pages/common/net_context.h"

namespace klv::app {

/// Between the panel's edge and its cards.
inline constexpr int panelMargin = 12;

/// The pages that one can go to from the home page and from the settings.
struct PanelLinks {
  Action home;
  Action settings;
  Action location;
  Action network;
};

View homePage(const Environment& env, const PanelLinks& open);
View settingsPage(const Environment& env, const PanelLinks& open);
View bypassPage(const Environment& env, Action back);

/// Hosts the pages of `net`, with `start` open. Leaving the first of them runs `back`. Without `rootBack`
/// only the pages opened later offer a way back, and there is no switcher.
View networkRoot(const Environment& env, NetworkHub::Store net, Action back, std::vector<NetRoute> start = {},
                 bool rootBack = true);

// What those pages are made of.

View onboarding(const Environment& env, Action openNetwork);
View statusCard(const Environment& env);
View nodeRow(const TunnelController& tunnel);
/// Nothing while the tunnel runs on what its network wrote.
View configCard(TunnelController& tunnel, Action openNetwork);
View protectionFooter(const TunnelController& tunnel, Action openSettings);
View networkSwitcher(const Environment& env, NetworkHub::Store net);

/// Says when a changed setting will apply, if that is not at once.
View restartNote(TunnelController& tunnel);
/// A quiet line between cards.
View sideNote(Text symbolName, Text content);

}  // namespace klv::app
