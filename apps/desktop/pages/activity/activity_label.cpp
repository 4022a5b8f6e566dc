/*
 * Turns an app's traffic summary and the user's direct choices into an ordered list of badges, and
 * gives each badge its wording and colour. The list starts with how the traffic travels, goes on
 * to why it is direct, and ends with the location warning. The legend runs the same function over
 * all the apps, so it explains exactly the kinds that they have. Nothing is kept between calls:
 * the labels are built anew from the arguments.
 */
#include "apps/desktop/pages/activity/activity_label.h"

#include <set>

#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/localization.h"

namespace klv::app {
namespace {

using enum ActivityLabel::Kind;
using Summary = ActivityApp::Summary;
using Labels = std::vector<ActivityLabel>;

Labels travel(Summary summary, bool chosen) {
  switch (summary) {
    case Summary::vpn: return {{vpn}};
    case Summary::direct: return {{direct}};
    case Summary::mixed: return {{vpn}, {direct}};
    case Summary::local: return {{local}};
    case Summary::carrier: return {{carrier}};
    // An idle app that the user set to direct is shown by how it would travel. With `choice` added
    // by the caller it reads "Direct, Your choice" instead of "Idle".
    case Summary::idle: return {{chosen ? direct : idle}};
  }
  // Each summary returns above. A new Summary value needs a case of its own, as reaching this line
  // is undefined behaviour.
  std::unreachable();
}

/// For an app that goes direct although the user did not choose that.
ActivityLabel reason(const ActivityApp& app, const TunnelController& tunnel) {
  // A shared server is looked for first, and the first match in the order of directApps gives the
  // name. The connection must itself go direct: if Mail's server is reached through the VPN and
  // some other server by a bypass, the reason is `rule`, not `shared`.
  for (const DirectApp& other : tunnel.directApps.value()) {
    const auto isShared = [&](const ActivityConnection& it) {
      return isDirect(it.route) && other.ips.contains(it.remote);
    };
    if (std::ranges::any_of(app.connections, isShared)) return {shared, tunnel.displayName(other)};
  }
  // One reason is given per app, so another tunnel hides a bypass rule when the app uses both.
  if (app.uses(ActivityRoute::otherTunnel)) return {otherTunnel};
  return {app.uses(ActivityRoute::bypass) ? rule : outside};
}

}  // namespace

Labels ActivityLabel::of(const ActivityApp& app, const TunnelController& tunnel) {
  const bool chosen = tunnel.isDirect(app.id);
  const Summary summary = app.summary();
  Labels labels = travel(summary, chosen);
  // The user's own choice outranks the reasons read from the connections, and needs no connection
  // at all.
  if (chosen) {
    labels.push_back({choice});
  } else if (summary == Summary::direct || summary == Summary::mixed) {
    labels.push_back(reason(app, tunnel));
  }
  if (app.googleDirect()) labels.push_back({google});
  return labels;
}

Labels ActivityLabel::legend(const std::vector<ActivityApp>& apps, const TunnelController& tunnel) {
  // The set drops repeats and sorts by the enum's values, so the order of the apps does not
  // matter.
  std::set<Kind> kinds;
  for (const ActivityApp& app : apps) {
    for (const ActivityLabel& label : of(app, tunnel)) kinds.insert(label.kind);
  }
  Labels labels;
  // The name is left empty, which makes `shared` read "Same servers as …".
  for (const Kind kind : kinds) labels.push_back({kind});
  return labels;
}

QString ActivityLabel::title() const {
  switch (kind) {
    case vpn: return QStringLiteral("VPN");
    case direct: return tr("Direct");
    case choice: return tr("Your choice");
    case shared: return name ? tr("Same servers as %@", *name) : tr("Same servers as …");
    case google: return tr("Reveals your location");
    case local: return tr("Local network");
    case carrier: return tr("VPN connection");
    case idle: return tr("Idle");
    case otherTunnel: return tr("Another VPN");
    case rule: return tr("Your rule");
    case outside: return tr("Outside the VPN");
  }
  std::unreachable();
}

QString ActivityLabel::explanation() const {
  switch (kind) {
    case vpn: return tr("Goes through your server. Sites see the server's country, not yours.");
    case direct:
      return tr("Skips the VPN and uses your normal internet. Sites see your real IP and country.");
    case choice: return tr("You set this app to Direct.");
    case shared:
      return name ? tr("Talks to the same servers as %@, which you set to Direct, so it goes direct too. "
                       "Linux sends traffic around the VPN by server address, not by app.",
                       *name)
                  : tr("Talks to the same servers as an app you set to Direct, so it goes direct too. Linux "
                       "sends traffic around the VPN by server address, not by app.");
    case google:
      return tr(
          "Goes outside the VPN to services that work out where you are from your IP (search, maps, AI "
          "assistants, ads). They see your real country.");
    case local:
      return tr("Printers, AirPlay and other devices at home or in the office. Doesn't go to the internet.");
    case carrier:
      return tr("Kalvoren's own connection to your server. All the apps marked VPN travel inside it.");
    case idle: return tr("Not sending anything right now.");
    case otherTunnel: return tr("Goes through another VPN app, not Kalvoren.");
    case rule: return tr("Matches a server in Settings → Apps outside the VPN.");
    case outside: return tr("Linux sent it around the VPN, for example while the VPN was reconnecting.");
  }
  std::unreachable();
}

// The accent and amber are those of the page's two speed tiles. A new kind gets the secondary
// colour unless it is given a case.
kit::Color ActivityLabel::tint() const {
  switch (kind) {
    case vpn:
    case carrier: return kit::klvAccent;
    case direct: return kit::klvAmber;
    case google: return kit::Color::red;
    default: return kit::Color::secondary;
  }
}

}  // namespace klv::app
