#include "core/obfs/codec.h"

#include <algorithm>

#include "core/base/testing/results.h"
#include "core/obfs/testing/samples.h"

namespace klv::obfs {
namespace {

using namespace klv::testing;

constexpr Kind kinds[] = {initiation, response, cookie_reply, data};

class CodecTest : public ::testing::Test {
 protected:
  const Params params = sample_params();
  const Codec codec{params};
  FastRandom random;
};

TEST_F(CodecTest, EveryKindComesBackAndOnlyAnInitiationHasJunk) {
  for (const Kind kind : kinds) {
    const Bytes message = sample_message(kind);
    std::vector<Bytes> datagrams = codec.encode(message, random);
    ASSERT_EQ(datagrams.size(), kind == initiation ? params.jc + 1 : 1);
    EXPECT_EQ(datagrams.back().size(), params.s[kind] + message.size());
    EXPECT_EQ(codec.decode(datagrams.back()), message);

    datagrams.pop_back();
    for (const Bytes& junk : datagrams) {
      EXPECT_TRUE(junk.size() >= params.jmin && junk.size() <= params.jmax);
      EXPECT_FALSE(codec.decode(junk));
    }
  }
}

TEST_F(CodecTest, DataOfEverySizeComesBackEvenAtAHandshakesSize) {
  for (size_t size = 0; size <= 300; ++size) {
    const Bytes message = sample_message(data, size);
    ASSERT_EQ(codec.decode(codec.encode(message, random).back()), message);
  }
}

TEST_F(CodecTest, AnotherSetDecodesNothingAndSpoilsNothing) {
  const Codec other(sample_params(1));
  for (const Kind kind : kinds) {
    for (int i = 0; i < 200; ++i) {
      const Bytes sent = codec.encode(sample_message(kind), random).back();
      Bytes received = sent;
      ASSERT_FALSE(other.decode_in_place(received));
      ASSERT_EQ(received, sent);
    }
    EXPECT_FALSE(codec.decode(sample_message(kind))) << "plain WireGuard";
  }
}

TEST_F(CodecTest, WhatIsNoWireGuardMessageIsNeverSent) {
  for (const Bytes& bytes : {Bytes(), Bytes(148), Bytes{4, 0, 0, 0}, sample_message(response, 1)}) {
    EXPECT_TRUE(codec.encode(bytes, random).empty());
  }
}

// Worked out apart from this code, from docs/formats.md. Devices and nodes of other versions rely on it.
TEST_F(CodecTest, TheFormOnTheWireIsFixed) {
  Bytes keepalive(32, 0xaa), reply(64, 0xaa);
  store_le<uint32_t>(keepalive.data(), 4);
  store_le<uint32_t>(reply.data(), 3);
  EXPECT_EQ(codec.decode(must(hex::decode(
                "000102030405060708090a0b4ccd386fe61bfcad1fb18dab1872a0baaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"))),
            keepalive);
  EXPECT_EQ(codec.decode(must(hex::decode(
                "000102030405060708090a0b0c0d0e0f1011121314151617d09542e70d29d61cab64842ce9095a7eff4ff2a6"
                "0f394f87c200175e1d99fb03a1a6a60dffdff38f52a76c104f7053a243b2a353375b994ca16a0dbf10bdaa75"))),
            reply);
}

/// The worst chi-squared, over all byte positions, of the bytes and of their steps from one datagram to the
/// next. Noise scores 255 give or take 23; a constant shows in the first, and a counter in the second.
double worst_regularity(const std::vector<Bytes>& datagrams) {
  const double expected = (datagrams.size() - 1) / 256.0;
  double worst = 0;
  for (size_t at = 0; at < datagrams[0].size(); ++at) {
    std::array<int, 256> values{}, steps{};
    for (size_t i = 1; i < datagrams.size(); ++i) {
      ++values[datagrams[i][at]];
      ++steps[static_cast<uint8_t>(datagrams[i][at] - datagrams[i - 1][at])];
    }
    for (const auto& counts : {values, steps}) {
      double score = 0;
      for (const int count : counts) score += (count - expected) * (count - expected) / expected;
      worst = std::max(worst, score);
    }
  }
  return worst;
}

TEST_F(CodecTest, NoBytePositionIsRegular) {
  constexpr double beyond_chance = 480;
  for (const Kind kind : kinds) {
    std::vector<Bytes> plain, disguised;
    for (uint64_t counter = 0; counter < 4096; ++counter) {
      plain.push_back(sample_message(kind, 0, counter));
      disguised.push_back(codec.encode(plain.back(), random).back());
    }
    EXPECT_GT(worst_regularity(plain), 1000 * beyond_chance);
    EXPECT_LT(worst_regularity(disguised), beyond_chance) << "type " << kind + 1;
  }
}

}  // namespace
}  // namespace klv::obfs
