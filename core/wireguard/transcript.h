#pragma once

#include "core/crypto/wg_keys.h"

namespace klv::wireguard {

/// Noise's symmetric state: the hash of all that a handshake has said, and the keys derived from it so far.
/// A message from outside is tried on a copy, so that a forged one changes nothing.
class Transcript {
 public:
  explicit Transcript(const WgPublicKey& responder);

  void mix_ephemeral(const WgPublicKey& ephemeral);
  /// Fails for a public key of small order.
  [[nodiscard]] bool mix_agreement(const WgPrivateKey& ours, const WgPublicKey& theirs);
  void mix_key(const Secret<32>& secret);
  void mix_preshared_key(const Secret<32>& preshared);

  /// `box` has room for the text and a tag. Each takes a key of its own, mixed in just before.
  void seal(ByteView text, MutableByteView box);
  [[nodiscard]] bool open(ByteView box, MutableByteView text);

  /// The initiator's sending key, then the responder's.
  std::array<Secret<32>, 2> split() const;

 private:
  void mix_hash(ByteView bytes);

  Secret<32> chaining_key_;
  Secret<32> key_;
  std::array<uint8_t, 32> hash_;
};

}  // namespace klv::wireguard
