#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/base/fixed_bytes.h"
#include "core/transport/udp_socket.h"
#include "node/common/log.h"
#include "node/common/runtime.h"
#include "node/fronts/limits.h"

namespace klv::udp_front {

inline constexpr node::Logger logger("klv_node::udp_front");

struct Session {
  transport::UdpSocket upstream;
  /// The parameter set that decoded the client's latest datagram, and so the one to answer with.
  std::atomic<uint32_t> codec;
  /// The worker that runs the pump, for the receive loop alone.
  node::Runtime::WorkerNumber pump;
  /// Under the table's lock.
  std::chrono::steady_clock::time_point last_seen;
};

/// The sessions by their clients' addresses, shared by the receive loop and all pumps.
class SessionTable {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  struct Admitted {
    std::shared_ptr<Session> session;
    /// Its pump is for the caller to start.
    bool is_new;
  };

  SessionTable(const transport::SocketAddress& upstream, const node::Limits& limits)
      : upstream_(upstream), limits_(limits) {}

  /// The codec to try first.
  size_t likely_codec(const transport::SocketAddress& client) const;

  /// Notes a datagram that `codec` has decoded. Nothing, and a warning, when no session can be had.
  std::optional<Admitted> admit(const transport::SocketAddress& client, size_t codec, Instant now);

  /// For a pump that has heard nothing for the idle time: removes its session if the client has been silent
  /// as long, and says whether it did.
  bool expire(const transport::SocketAddress& client, Instant now);

 private:
  const transport::SocketAddress upstream_;
  const node::Limits limits_;

  /// Says whether a refusal may be logged now: a flood of new clients must not flood the log too.
  bool may_warn(Instant now);

  mutable std::mutex mutex_;
  std::unordered_map<transport::SocketAddress, std::shared_ptr<Session>, BytesHash> sessions_;
  Instant quiet_until_;
};

}  // namespace klv::udp_front
