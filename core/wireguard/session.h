#pragma once

#include "core/wireguard/handshake.h"
#include "core/wireguard/limits.h"
#include "core/wireguard/replay_window.h"

namespace klv::wireguard {

/// The keys of one handshake at work. Its sending and receiving sides share nothing that changes, so one
/// thread may be on each.
class Session {
 public:
  Session(const SessionKeys& keys, MessageLimits limits, Uptime now);

  Role role() const { return role_; }
  Index local_index() const { return local_; }
  Uptime age(Uptime now) const { return now - began_; }

  // The sending side.

  bool is_exhausted() const { return next_counter_ >= limits_.reject_after; }
  bool is_due_for_rekey(Uptime now) const;

  /// Fills all of `message`, padding the packet with zeros. The session must not be exhausted.
  void seal(ByteView packet, MutableByteView message);

  // The receiving side.

  /// Opens a data message in place and gives its padded packet; nothing for a forged or replayed one.
  std::optional<ByteView> open(const DataHeader& header, MutableByteView message);

 private:
  static constexpr size_t cache_line = 64;

  const Role role_;
  const Index local_;
  const Index remote_;
  const MessageLimits limits_;
  const Uptime began_;

  alignas(cache_line) Aead sealer_;
  uint64_t next_counter_ = 0;

  alignas(cache_line) Aead opener_;
  ReplayWindow window_;
};

}  // namespace klv::wireguard
