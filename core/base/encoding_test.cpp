#include "core/base/encoding.h"

#include "core/base/testing/results.h"

namespace klv {
namespace {

using namespace testing;

TEST(Encoding, MatchesTheStandardVectors) {
  const struct {
    std::string_view plain, hex, base64, base64url;
  } cases[] = {
      {"", "", "", ""},
      {"f", "66", "Zg==", "Zg"},
      {"fo", "666f", "Zm8=", "Zm8"},
      {"foobar", "666f6f626172", "Zm9vYmFy", "Zm9vYmFy"},
      {"\xfb\xff", "fbff", "+/8=", "-_8"},
  };
  for (const auto& c : cases) {
    const Bytes plain = copy_of(bytes_of(c.plain));
    EXPECT_EQ(hex::encode(plain), c.hex);
    EXPECT_EQ(base64::encode(plain), c.base64);
    EXPECT_EQ(base64url::encode(plain), c.base64url);
    EXPECT_EQ(must(hex::decode(c.hex)), plain);
    EXPECT_EQ(must(base64::decode(c.base64)), plain);
    EXPECT_EQ(must(base64url::decode(c.base64url)), plain);
  }
  EXPECT_EQ(must(hex::decode("aF")), Bytes{0xaf});
}

TEST(Encoding, RefusesEverySecondForm) {
  for (auto text : {"Zg", "Zg=", "Zh==", "Z===", "====", "Zg==Zg==", "Zm 8", "-_8="})
    EXPECT_FALSE(base64::decode(text)) << text;
  for (auto text : {"Zg==", "Z", "Zh", "+/8"}) EXPECT_FALSE(base64url::decode(text)) << text;
  for (auto text : {"6", "0", "6g", "0x66"}) EXPECT_FALSE(hex::decode(text)) << text;
}

}  // namespace
}  // namespace klv
