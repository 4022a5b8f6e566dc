/*
 * Looks through the system's interface list for IPv4 addresses on local networks, or for the
 * interface that holds a given address. Each call takes a fresh list, which is freed on return.
 */
#include "platform/linux/network/interfaces.h"

#include <memory>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace klv::platform {
namespace {

// A failure gives a null list, which the callers' loops treat as empty.
auto listInterfaces() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) list = nullptr;
  return std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)>(list, ::freeifaddrs);
}

Ipv4 ipv4Of(const sockaddr* address) {
  return Ipv4(ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr));
}

}  // namespace

std::vector<InterfaceAddress> interfaceAddresses() {
  // Tunnels go by any name, but none of them has neighbours to ask for.
  constexpr unsigned noLocalNetwork = IFF_LOOPBACK | IFF_POINTOPOINT | IFF_NOARP;
  std::vector<InterfaceAddress> addresses;
  const auto list = listInterfaces();
  for (const ifaddrs* each = list.get(); each; each = each->ifa_next) {
    if (!(each->ifa_flags & IFF_UP) || each->ifa_flags & noLocalNetwork) continue;
    // An interface can be listed without any address, so the pointer is checked before the family.
    if (!each->ifa_addr || each->ifa_addr->sa_family != AF_INET || !each->ifa_netmask) continue;
    addresses.emplace_back(ipv4Of(each->ifa_addr), std::popcount(ipv4Of(each->ifa_netmask).value));
  }
  return addresses;
}

std::string addressText(const sockaddr* address) {
  if (address && address->sa_family == AF_INET) return ipv4Of(address).to_string();
  if (!address || address->sa_family != AF_INET6) return "";
  return Ipv6::from_bytes(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr)->to_string();
}

std::optional<std::string> interfaceWith(std::string_view address) {
  const auto list = listInterfaces();
  for (const ifaddrs* each = list.get(); each; each = each->ifa_next) {
    // addressText() is empty for other families, so an empty search would otherwise match the
    // first such entry.
    if (!address.empty() && addressText(each->ifa_addr) == address) return each->ifa_name;
  }
  return std::nullopt;
}

}  // namespace klv::platform
