#include <openssl/err.h>
#include <sodium.h>

#include "core/base/testing/results.h"
#include "core/crypto/aead.h"
#include "core/crypto/hash.h"
#include "core/crypto/signing.h"
#include "core/crypto/wg_keys.h"

namespace klv {
namespace {

using namespace testing;

TEST(Crypto, DigestsMatchTheirStandards) {
  EXPECT_EQ(Hash::of({bytes_of("a"), {}, bytes_of("bc")}).to_hex(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex::encode(blake2s({bytes_of("abc")})),
            "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982");
}

TEST(Crypto, SigningKeysFollowRfc8032AndVerifyStrictly) {
  const auto key = must(SecretKey::from_bytes(
      must(hex::decode("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"))));
  EXPECT_EQ(key.public_key().to_hex(), "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  const Signature signature = key.sign(bytes_of("yes"));
  EXPECT_TRUE(key.public_key().verify(bytes_of("yes"), signature));
  EXPECT_FALSE(key.public_key().verify(bytes_of("no"), signature));

  // A lax verifier accepts this pair, the neutral point twice, for every message.
  EXPECT_FALSE(PublicKey{{{1}}}.verify(bytes_of("yes"), Signature{{{1}}}));
}

TEST(Crypto, WireGuardKeysAgreeButNotWithAWeakPeer) {
  const auto a = WgPrivateKey::generate(), b = WgPrivateKey::generate();
  EXPECT_EQ(a.agree(b.public_key())->bytes, b.agree(a.public_key())->bytes);
  EXPECT_FALSE(a.agree(WgPublicKey{}));
}

TEST(Crypto, TheAeadAgreesWithASecondLibraryAndSurvivesAForgery) {
  const Secret<32> key = must(Secret<32>::from_bytes(Bytes(32, 7)));
  const uint8_t nonce[12] = {0, 0, 0, 0, 0x02, 0x01}, associated[] = {1, 2, 3};
  Aead aead(key);
  for (const size_t size : {0, 1, 64, 1380}) {
    Bytes box(size + aead_tag_size, 0x55), expected = box;
    crypto_aead_chacha20poly1305_ietf_encrypt(expected.data(), nullptr, box.data(), size, associated,
                                              sizeof associated, nullptr, nonce, key.bytes.data());
    aead.seal(0x0102, box, associated);
    EXPECT_EQ(box, expected);
    EXPECT_FALSE(aead.open(0x0103, expected, associated));
    // An error left in the thread's queue would break the TLS connection that the forgery came over.
    EXPECT_EQ(ERR_peek_error(), 0u);
    EXPECT_TRUE(aead.open(0x0102, box, associated));
    EXPECT_EQ(Bytes(box.begin(), box.end() - aead_tag_size), Bytes(size, 0x55));
  }
}

}  // namespace
}  // namespace klv
