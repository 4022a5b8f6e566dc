/*
 * Regroups the served names by public port, giving each port of a name its own copy of that name's
 * peer addresses.
 */
#include "apps/desktop/model/names/routes.h"

namespace klv::app {

RouteTable routesOf(std::span<const NetNames::Serve> serve) {
  RouteTable table;
  for (const NetNames::Serve& name : serve) {
    std::set<Ipv4> allowed;
    for (const QString& address : name.allowed) {
      // A name left with no IPv4 address keeps its routes, which then allow nobody.
      if (const auto ip = Ipv4::parse(address.toStdString())) allowed.insert(*ip);
    }
    for (const NetNames::Port& port : name.ports) {
      table[port.publicPort].emplace_back(name.name.toStdString(), port.localPort, allowed);
    }
  }
  return table;
}

}  // namespace klv::app
