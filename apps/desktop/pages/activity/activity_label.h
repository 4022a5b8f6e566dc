#pragma once

#include "apps/desktop/kit/style.h"
#include "apps/desktop/model/activity/activity_app.h"

namespace klv::app {

class TunnelController;

/// One of the badges that say how an app's traffic travels.
struct ActivityLabel {
  /// In the legend's order.
  enum Kind { vpn, direct, choice, shared, google, local, carrier, idle, otherTunnel, rule, outside };

  Kind kind;
  /// Of `shared`: the direct app whose servers these are. The legend names none.
  std::optional<QString> name;

  /// How it travels, then why it is direct, then what that reveals.
  static std::vector<ActivityLabel> of(const ActivityApp& app, const TunnelController& tunnel);
  /// Each kind that some app has.
  static std::vector<ActivityLabel> legend(const std::vector<ActivityApp>& apps,
                                           const TunnelController& tunnel);

  QString title() const;
  QString explanation() const;
  kit::Color tint() const;

  bool operator==(const ActivityLabel&) const = default;
};

}  // namespace klv::app
