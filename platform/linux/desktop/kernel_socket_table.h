#pragma once

#include <mutex>

#include "platform/host/new_flow.h"
#include "platform/linux/desktop/processes.h"
#include "platform/linux/desktop/udp_meter.h"

namespace klv::platform {

/// Sockets from sock_diag, their processes from /proc, and UDP bytes from the extension's host.
class KernelSocketTable : public SocketTable {
 public:
  Result<std::vector<RawConnection>> read(Detail detail) override;
  std::optional<QString> tunnelHolding(const QString& address) override;
  std::unique_ptr<Watch> watchSenders(std::function<bool(ProcessId)> among, Senders onSenders) override;

 private:
  /// By cookie. Finding an owner is costly, so it is done once for each socket.
  using Owners = std::unordered_map<uint64_t, Process>;

  static void updateOwners(Owners& owners, std::span<const KernelSocket> sockets);

  std::mutex mutex_;
  Owners peerOwners_;
  Owners trafficOwners_;
  UdpMeter udpMeter_;
};

}  // namespace klv::platform
