#pragma once

#include "platform/linux/events/event_loop.h"
#include "platform/linux/netlink/netlink_socket.h"
#include "platform/linux/network/system_bus.h"

namespace klv::platform {

/// Tells when the machine's way to the network may have changed: a link, an address, a route, a rule or the
/// resolver's file did, a firewall table went, or the machine woke up. A burst of such events is told once.
class PathMonitor {
 public:
  static Result<std::unique_ptr<PathMonitor>> start(EventLoop& loop, std::function<void()> onChange);

  PathMonitor(EventLoop& loop, NetlinkSocket routes, NetlinkSocket firewall, UniqueFd files,
              std::function<void()> onChange);

 private:
  void readNetlink(NetlinkSocket& events, bool (*matters)(const nlmsghdr&));
  void readFiles();
  void readBus();
  void changed();

  std::function<void()> onChange_;
  EventLoop::Timer settled_;
  NetlinkSocket routes_;
  NetlinkSocket firewall_;
  UniqueFd files_;
  SystemBus bus_ = openSystemBus();
  EventLoop::Watch routesWatch_;
  EventLoop::Watch firewallWatch_;
  EventLoop::Watch filesWatch_;
  std::optional<EventLoop::Watch> busWatch_;
};

}  // namespace klv::platform
