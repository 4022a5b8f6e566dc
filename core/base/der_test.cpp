#include "core/base/der.h"

#include "core/base/encoding.h"
#include "core/base/testing/results.h"

namespace klv {
namespace {

Bytes from_hex(std::string_view text) { return testing::must(hex::decode(text)); }

std::string key_in(std::string_view certificate) {
  const Bytes bytes = from_hex(certificate);
  const auto key = der::spki(bytes);
  return key ? hex::encode(*key) : "none";
}

TEST(Der, ReadsShortAndLongLengths) {
  const std::tuple<std::string_view, size_t, bool> cases[] = {
      {"047f", 127, true},        {"048180", 128, true}, {"048400000002", 2, true},
      {"0400", 0, true},          {"0480", 200, false},  {"04850000000001", 1, false},
      {"0484ffffffff", 9, false}, {"048201", 0, false},  {"0403", 2, false},
      {"04", 0, false},
  };
  for (const auto& [header, content, is_element] : cases) {
    Bytes bytes = from_hex(header);
    bytes.resize(bytes.size() + content);
    const auto element = der::tlv(bytes);
    ASSERT_EQ(element.has_value(), is_element) << header;
    if (element) EXPECT_EQ(element->content.size(), content) << header;
  }
}

TEST(Der, FindsTheKeyWithAndWithoutAVersion) {
  const std::string five_fields = "0201073000300030003000";
  EXPECT_EQ(key_in("30123010" + five_fields + "3001aa" + "a300"), "3001aa");
  EXPECT_EQ(key_in("30153013a003020102" + five_fields + "3001aa"), "3001aa");

  EXPECT_EQ(key_in("3110300e" + five_fields + "3001aa"), "none");
  EXPECT_EQ(key_in("3010300e" + five_fields + "0401aa"), "none");
  EXPECT_EQ(key_in("300d300b" + five_fields + "3001aa"), "none") << "the key lies outside the signed fields";
}

}  // namespace
}  // namespace klv
