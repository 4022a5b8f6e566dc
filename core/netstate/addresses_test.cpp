#include "core/netstate/addresses.h"

#include <gtest/gtest.h>

#include "core/netstate/testing/story.h"

namespace klv::netstate {
namespace {

using testing::Story;

TEST(Addresses, ANewNetworkDrawsAnySixteenOfTenButTheFirstTwo) {
  std::set<uint8_t> drawn;
  for (int i = 0; i < 5000; ++i) {
    const Subnet4 subnet = random_subnet();
    ASSERT_EQ(subnet.prefix, 16);
    ASSERT_TRUE(subnet.is_normalised() && address_space.contains(subnet)) << subnet.to_string();
    drawn.insert(subnet.network.value >> 16 & 0xff);
  }
  EXPECT_EQ(drawn.size(), 254u);
  EXPECT_EQ(*drawn.begin(), 2);
}

TEST(Addresses, EachKeyHasItsOwnIpv6InTheNetworksSlashFortyEight) {
  const NetworkId home{{{1}}}, other{{{2}}};
  const auto bytes = [](const NetworkId& network, std::string_view key) {
    return ipv6_of(network, Story::key(key)).bytes;
  };
  const auto ann = bytes(home, "ann"), bob = bytes(home, "bob"), ann_elsewhere = bytes(other, "ann");

  EXPECT_EQ(ann[0], 0xfd);
  EXPECT_TRUE(std::equal(ann.begin(), ann.begin() + 6, bob.begin()));
  EXPECT_FALSE(std::equal(ann.begin() + 6, ann.end(), bob.begin() + 6));
  EXPECT_FALSE(std::equal(ann.begin(), ann.begin() + 6, ann_elsewhere.begin()));
  EXPECT_EQ(ann, bytes(home, "ann"));
}

}  // namespace
}  // namespace klv::netstate
