#pragma once

#include <set>

#include "platform/linux/netlink/netlink_socket.h"
#include "platform/provider/network_settings.h"

namespace klv::platform {

/// An address or a subnet of either family, as the kernel takes it.
struct Prefix {
  Bytes address;
  uint8_t length = 0;

  static Prefix of(Subnet4 subnet);
  static Prefix of(const Subnet6& subnet);

  uint8_t family() const { return address.size() == 4 ? AF_INET : AF_INET6; }
  auto operator<=>(const Prefix&) const = default;
};

struct Route {
  /// In the order in which they are added.
  enum class Way : uint8_t { beside, tunnel, nowhere };

  Way way;
  Prefix destination;

  auto operator<=>(const Route&) const = default;
};

/// The tunnel's routes stand in a table of their own, which is asked before the machine's tables and leaves
/// them untouched. So no route that the local network hands out can draw traffic away from the tunnel.
class Routing {
 public:
  static constexpr uint32_t table = 0x6b6c76;

  static Result<Routing> open();

  Result<> bringUp(uint32_t link, uint16_t mtu);
  Result<> addAddress(uint32_t link, const Prefix& address);
  Result<> removeAddress(uint32_t link, const Prefix& address);

  /// Changes only what differs from the kernel's state, so no packet finds the table half built.
  Result<> setRoutes(uint32_t link, const std::set<Route>& wanted);
  /// Also what an earlier run left behind.
  Result<> clear();

 private:
  explicit Routing(NetlinkSocket socket) : socket_(std::move(socket)) {}

  Result<std::set<Route>> currentRoutes();
  Result<> changeRoutes(uint32_t link, const std::set<Route>& wanted);
  Result<> changeRules(uint16_t change);

  /// Succeeds also when what was asked for is so already.
  Result<> ensure(NetlinkRequest request);

  NetlinkSocket socket_;
};

}  // namespace klv::platform
