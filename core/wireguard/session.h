#pragma once

#include "core/wireguard/handshake.h"
#include "core/wireguard/limits.h"
#include "core/wireguard/replay_window.h"

namespace klv::wireguard {

/// Threads that seal at the same time take different lanes, and so do those that open.
using Lane = size_t;
inline constexpr size_t lane_count = 2;

/// The keys of one handshake at work. Its sending side, its receiving side and its lanes share nothing that
/// changes, so one thread may be on each.
class Session {
 public:
  Session(const SessionKeys& keys, MessageLimits limits, Uptime now);

  Role role() const { return role_; }
  Index local_index() const { return local_; }
  Uptime age(Uptime now) const { return now - began_; }

  // The sending side.

  bool is_exhausted() const { return next_counter_ >= limits_.reject_after; }
  bool is_due_for_rekey(Uptime now) const;
  /// The session must not be exhausted.
  DataHeader next_header() { return {.receiver = remote_, .counter = next_counter_++}; }

  // The lanes. They work in place on a data message: its header, its padded packet and its tag.

  void seal(Lane lane, MutableByteView message);
  /// False for a forged one.
  [[nodiscard]] bool open(Lane lane, MutableByteView message);

  // The receiving side.

  /// Gives the padded packet of a message that has opened; nothing for a replayed one.
  std::optional<ByteView> admit(ByteView message);

 private:
  static constexpr size_t cache_line = 64;

  const Role role_;
  const Index local_;
  const Index remote_;
  const MessageLimits limits_;
  const Uptime began_;
  std::array<Aead, lane_count> sealers_;
  std::array<Aead, lane_count> openers_;

  alignas(cache_line) uint64_t next_counter_ = 0;
  alignas(cache_line) ReplayWindow window_;
};

}  // namespace klv::wireguard
