#pragma once

#include <vector>

#include "core/base/result.h"
#include "platform/host/new_flow.h"
#include "platform/linux/netlink/netlink_socket.h"

namespace klv::platform {

/// The tracked UDP flows, up to as many as fit in one message to an app.
Result<std::vector<UdpFlow>> listUdpFlows();

/// The TCP and UDP flows that are tracked now, as they began.
Result<std::vector<NewFlow>> listNewFlows();

/// Hears of each TCP and UDP flow as connection tracking begins it.
class NewFlowEvents {
 public:
  static Result<NewFlowEvents> open();

  /// Readable when some have begun.
  int fd() const { return netlink_.fd(); }
  /// Those that have begun since the last call. Fails when the kernel had to drop some.
  Result<> take(std::vector<NewFlow>& flows);

 private:
  explicit NewFlowEvents(NetlinkSocket netlink) : netlink_(std::move(netlink)) {}

  NetlinkSocket netlink_;
};

}  // namespace klv::platform
