/*
 * Keeps a running hash and a chaining key for one handshake. The mix steps fold public values and
 * secrets into them, seal and open bind each box to the hash reached so far, and split turns the
 * last chaining key into two keys. Both sides must make matching calls in the same order, or their
 * states part and the next open fails.
 */
#include "core/wireguard/transcript.h"

#include "core/crypto/aead.h"
#include "core/crypto/hash.h"
#include "core/crypto/mac.h"

namespace klv::wireguard {
namespace {

constexpr std::string_view construction = "Noise_IKpsk2_25519_ChaChaPoly_BLAKE2s";
constexpr std::string_view identifier = "WireGuard v1 zx2c4 Jason@zx2c4.com";

/// HKDF, giving `N` keys.
template <size_t N>
std::array<Secret<32>, N> derive(const Secret<32>& chaining_key, ByteView input) {
  const Secret<32> extracted = hmac_blake2s(chaining_key, {input});
  std::array<Secret<32>, N> keys;
  ByteView previous;
  uint8_t number = 0;
  for (Secret<32>& key : keys) {
    // For the first key `previous` is empty, so the input is just the byte 1; the second key's
    // input is the first key and then the byte 2.
    key = hmac_blake2s(extracted, {previous, {&++number, 1}});
    previous = key;
  }
  return keys;
}

}  // namespace

Transcript::Transcript(const WgPublicKey& responder) : hash_(blake2s({bytes_of(construction)})) {
  chaining_key_.bytes = hash_;
  mix_hash(bytes_of(identifier));
  mix_hash(responder);
}

void Transcript::mix_hash(ByteView bytes) { hash_ = blake2s({hash_, bytes}); }

void Transcript::mix_ephemeral(const WgPublicKey& ephemeral) {
  chaining_key_ = derive<1>(chaining_key_, ephemeral).front();
  mix_hash(ephemeral);
}

bool Transcript::mix_agreement(const WgPrivateKey& ours, const WgPublicKey& theirs) {
  const auto shared = ours.agree(theirs);
  if (shared) mix_key(*shared);
  return shared.has_value();
}

void Transcript::mix_key(const Secret<32>& secret) {
  const auto [chaining_key, key] = derive<2>(chaining_key_, secret);
  chaining_key_ = chaining_key;
  key_ = key;
}

void Transcript::mix_preshared_key(const Secret<32>& preshared) {
  const auto [chaining_key, for_hash, key] = derive<3>(chaining_key_, preshared);
  chaining_key_ = chaining_key;
  mix_hash(for_hash);
  key_ = key;
}

void Transcript::seal(ByteView text, MutableByteView box) {
  std::ranges::copy(text, box.begin());
  // The nonce is 0 each time, which is why one key must not seal two texts.
  Aead(key_).seal(0, box, hash_);
  mix_hash(box);
}

bool Transcript::open(ByteView box, MutableByteView text) {
  // Opening works in place, but mix_hash below needs the box as it was sent. A failure leaves both
  // `text` and the hash as they were.
  Bytes opened = copy_of(box);
  if (!Aead(key_).open(0, opened, hash_)) return false;
  std::copy_n(opened.begin(), text.size(), text.begin());
  mix_hash(box);
  return true;
}

std::array<Secret<32>, 2> Transcript::split() const { return derive<2>(chaining_key_, {}); }

}  // namespace klv::wireguard
