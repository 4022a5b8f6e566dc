#pragma once

#include <unordered_map>

#include "core/base/ip.h"
#include "platform/desktop/socket_table.h"
#include "platform/linux/netlink/netlink_socket.h"

namespace klv::platform {

struct Link {
  QString name;
  LinkKind kind = LinkKind::ordinary;
  std::vector<Ipv4> addresses;
};

/// The machine's network interfaces, by index. `routes` is of the family NETLINK_ROUTE.
Result<std::unordered_map<uint32_t, Link>> listLinks(NetlinkSocket& routes);

}  // namespace klv::platform
