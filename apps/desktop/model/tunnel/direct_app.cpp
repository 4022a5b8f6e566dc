/*
 * Decides which addresses count as internet destinations and keeps those that one application was
 * seen to use. `learn` filters through `routable` before it stores, and the stored addresses,
 * together with path and name, decide `revealsToGoogle`.
 */
#include "apps/desktop/model/tunnel/direct_app.h"

#include "apps/desktop/model/tunnel/google.h"
#include "core/base/ip.h"

namespace klv::app {

bool DirectApp::routable(const QString& address) {
  if (address.contains(':')) {
    const auto begins = [&](const char* prefix) { return address.startsWith(prefix, Qt::CaseInsensitive); };
    // Leaves out link-local (`fe80`), multicast (`ff`) and unique local (`fc`, `fd`) addresses by
    // their first letters.
    return address != "::" && address != "::1" &&
           std::ranges::none_of(std::array{"fe80", "ff", "fd", "fc"}, begins);
  }
  static constexpr Subnet4 reserved[] = {
      {{0, 0, 0, 0}, 8},      {{10, 0, 0, 0}, 8},    {{100, 64, 0, 0}, 10},  {{127, 0, 0, 0}, 8},
      {{169, 254, 0, 0}, 16}, {{172, 16, 0, 0}, 12}, {{192, 168, 0, 0}, 16}, {{224, 0, 0, 0}, 3},
  };
  const auto ip = Ipv4::parse(address.toStdString());
  return ip && std::ranges::none_of(reserved, [&](Subnet4 subnet) { return subnet.contains(*ip); });
}

bool DirectApp::learn(const QStringList& addresses) {
  const qsizetype known = ips.size();
  for (const QString& address : addresses) {
    if (routable(address) && !ips.contains(address)) ips << address;
  }
  if (ips.size() == known) return false;
  // With 250 known and 10 new, the four oldest go. An address seen again keeps its old place, so
  // age counts from when it was added.
  if (ips.size() > maxIPs) ips = ips.last(maxIPs);
  return true;
}

QString DirectApp::displayName(platform::Applications& installed) const {
  const auto application = installed.at(path);
  return application ? application->name : name;
}

bool DirectApp::revealsToGoogle() const {
  // The files that describe applications are mostly named in lower case.
  return path.contains("google", Qt::CaseInsensitive) || name.contains("chrome", Qt::CaseInsensitive) ||
         std::ranges::any_of(ips, isGoogleAddress);
}

}  // namespace klv::app
