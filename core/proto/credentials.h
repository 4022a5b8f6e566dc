#pragma once

#include "core/base/unix_time.h"
#include "core/crypto/hash.h"
#include "core/crypto/signing.h"
#include "core/netstate/ids.h"

namespace klv::proto {

/// What a sync or operator request is signed over.
Bytes sync_message(const netstate::NetworkId& network, const PublicKey& key, UnixTime time,
                   std::span<const Hash> have);

/// The first four parts of a sync or operator request: who asks, when, and about which hashes. The network is
/// not sent. The receiver takes it from the path, and the signature binds it.
struct Credentials {
  static constexpr size_t part_count = 4;
  /// How far, in seconds, the two clocks may be apart.
  static constexpr UnixTime max_skew = 300;

  PublicKey key;
  UnixTime time = 0;
  Signature signature;
  std::vector<Hash> have;

  static Credentials sign(const netstate::NetworkId& network, const SecretKey& signer, UnixTime time,
                          std::vector<Hash> have);
  static Result<Credentials> from_parts(std::span<const ByteView, part_count> parts);
  /// How many bytes they take at the start of a request, once `start` holds enough to tell.
  static std::optional<size_t> size_in(ByteView start);

  /// A frame, to which the request's other parts are appended.
  Bytes to_frame() const;

  Result<> verify(const netstate::NetworkId& network, UnixTime now) const;
};

}  // namespace klv::proto
