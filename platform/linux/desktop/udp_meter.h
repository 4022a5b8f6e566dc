#pragma once

#include <span>
#include <unordered_map>

#include "platform/linux/desktop/sock_diag.h"

namespace klv::platform {

/// Adds flows up to byte counts for UDP sockets. A socket's counts only grow, though its flows come and go.
class UdpMeter {
 public:
  /// Fills in the counts and destinations of the UDP sockets among `sockets`, which are all that there are.
  void measure(std::span<KernelSocket> sockets, std::span<const UdpFlow> flows);

 private:
  /// By cookie.
  std::unordered_map<uint64_t, ByteCounts> totals_;
  /// As last seen, by id.
  std::unordered_map<uint32_t, UdpFlow> flows_;
};

}  // namespace klv::platform
