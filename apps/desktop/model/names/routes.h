#pragma once

#include <map>
#include <set>
#include <span>

#include "apps/desktop/model/network/net_names.h"
#include "core/base/ip.h"

namespace klv::app {

/// One name on one public port.
struct NameRoute {
  /// Without ".internal".
  std::string name;
  /// The port of the app on this machine.
  uint16_t local = 0;
  std::set<Ipv4> allowed;

  bool allows(Ipv4 peer) const { return allowed.contains(peer); }
  bool answersTo(std::string_view host) const { return host == name || host == name + ".internal"; }
};

/// By public port, and on each port in the order of the names.
using RouteTable = std::map<uint16_t, std::vector<NameRoute>>;

/// Leaves out the IPv6 addresses, on which nothing listens.
RouteTable routesOf(std::span<const NetNames::Serve> serve);

}  // namespace klv::app
