#pragma once

#include <functional>

#include "core/wireguard/moment.h"
#include "core/wireguard/outlet.h"

namespace klv::engine {

using wireguard::Uptime;

/// Takes WireGuard messages from the node. A carrier never calls it twice at once.
using Inlet = std::function<void(std::span<const ByteView> messages, Uptime now)>;

/// Carries WireGuard messages between a tunnel and its node.
class Carrier : public wireguard::Outlet {
 public:
  // With the tunnel's carrier lock held, on any thread. Messages are reserved and committed between these
  // two.

  /// True when the path is a new one, on which the node has not heard from us. To ask again before
  /// `end_batch` does no harm.
  [[nodiscard]] virtual bool begin_batch() = 0;
  virtual void end_batch(Uptime now) = 0;

  /// With that lock held, on the tunnel's thread. `unanswered` says that one more handshake has gone
  /// without a response, which is the time to doubt the path.
  virtual void tick(Uptime now, bool unanswered) = 0;

  // Without the lock, on the tunnel's thread: the socket to wait on, if there is one, and how to read it.

  virtual int fd() const { return -1; }
  virtual void read() {}
};

}  // namespace klv::engine
