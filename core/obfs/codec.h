#pragma once

#include <optional>
#include <vector>

#include "core/obfs/params.h"

namespace klv::obfs {

/// Turns WireGuard messages into datagrams that look like noise, and back; docs/formats.md has the form. It
/// is the same in both directions and keeps no state, so threads may share one.
class Codec {
 public:
  /// `params` must be valid, as `Params::generate` and `Params::from_kv` give them.
  explicit Codec(const Params& params);

  /// Nothing for bytes that are no WireGuard message.
  static std::optional<Kind> kind_of(ByteView message);

  /// The datagrams to send, in order: junk before an initiation, and the message last. None for bytes that
  /// are no WireGuard message.
  std::vector<Bytes> encode(ByteView message, FastRandom& random) const;

  /// Nothing for junk, and for the datagrams of any other parameter set.
  std::optional<Bytes> decode(ByteView datagram) const;

  /// How much longer than a data message its datagram is: at most `Params::max_data_prefix`.
  size_t data_prefix() const { return params_.s[data]; }

  /// `datagram` is `data_prefix()` bytes of room and then a sealed data message. Allocates nothing.
  void encode_data_in_place(MutableByteView datagram, FastRandom& random) const;

  /// The message, which is the end of `datagram`. What does not decode is left as it was, for another codec
  /// to try. Allocates nothing.
  std::optional<MutableByteView> decode_in_place(MutableByteView datagram) const;

 private:
  using HeaderMask = std::array<uint8_t, 16>;

  HeaderMask header_mask(ByteView message) const;
  void toggle_handshake_mask(MutableByteView datagram, Kind kind) const;

  bool unmask_data(MutableByteView datagram) const;
  bool unmask_handshake(MutableByteView datagram, Kind kind) const;

  Params params_;
  Secret<32> handshake_key_;
  Secret<32> header_key_;
};

}  // namespace klv::obfs
