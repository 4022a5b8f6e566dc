#include "core/base/testing/results.h"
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

}  // namespace
}  // namespace klv
