#include "core/api/network_copy.h"

#include "core/api/json.h"
#include "core/base/testing/results.h"
#include "core/netstate/testing/story.h"

namespace klv::api {
namespace {

using klv::testing::error_of;
using klv::testing::must;
using netstate::testing::Story;

TEST(NetworkCopy, TakesFromANodeOnlyTheNetworkOfTheLinkWithTheDeviceInIt) {
  Story story;
  story.join(story.invite("admin", {.guest = netstate::GuestLimits{{}, {Story::key("laptop")}}}), "guest");
  const Bundle log = story.log.missing({});
  const netstate::NetworkId asked = story.log.network();

  EXPECT_TRUE(must(NetworkCopy::receive(log, asked, Story::key("laptop"))).log());
  EXPECT_TRUE(
      must(NetworkCopy::receive(story.log.changes_for(Story::key("guest")), asked, Story::key("guest")))
          .bundle());
  EXPECT_EQ(error_of(NetworkCopy::receive(log, netstate::NetworkId{}, Story::key("laptop"))),
            "the node answered for another network");
  EXPECT_EQ(error_of(NetworkCopy::receive(log, asked, Story::key("stranger"))),
            "this copy does not show this device as a guest of the network");
  EXPECT_EQ(error_of(NetworkCopy::receive({}, asked, Story::key("laptop"))), "no genesis");
}

TEST(NetworkCopy, AChangedCopyIsReadAnewThoughTheOneBeforeWasKept) {
  Story story;
  story.join(story.invite(), "phone");
  Bytes file = story.log.to_bytes();
  const auto read = [&] {
    const nlohmann::json fields = {{"kind", "log"}, {"copy", base64::encode(file)}};
    return NetworkCopy::read(Request(fields));
  };

  for (int again = 0; again < 2; ++again) EXPECT_EQ(must(read()).log()->heads(), story.log.heads());
  file.back() ^= 1;
  EXPECT_FALSE(read());
  file.back() ^= 1;
  EXPECT_TRUE(read());
}

}  // namespace
}  // namespace klv::api
