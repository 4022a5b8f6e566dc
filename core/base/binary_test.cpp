#include "core/base/binary.h"

#include "core/base/testing/results.h"

namespace klv {
namespace {

using namespace testing;

struct Sample {
  std::string name;
  std::optional<uint16_t> port;
  std::vector<std::variant<bool, uint64_t>> items;

  bool operator==(const Sample&) const = default;
  static auto fields(auto& self) { return std::tie(self.name, self.port, self.items); }
};

TEST(Binary, HasOneFormForEachValue) {
  const Sample sample{"ab", 443, {true, uint64_t{2}}};
  const Bytes bytes = encode(sample);
  EXPECT_EQ(hex::encode(bytes), "02000000616201bb01020000000001010200000000000000");
  EXPECT_EQ(must(decode<Sample>(bytes)), sample);
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_EQ(error_of(decode<Sample>(ByteView(bytes).first(size))), "truncated");
  }
}

TEST(Binary, RefusesMalformedInput) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"000000000200000000", "bad flag"},         {"00000000000100000002", "unknown tag"},
      {"00000000000000000000", "trailing bytes"}, {"ffffffff", "truncated"},
      {"0000000000ffffffff", "truncated"},
  };
  for (auto [text, reason] : cases)
    EXPECT_EQ(error_of(decode<Sample>(must(hex::decode(text)))), reason) << text;
}

}  // namespace
}  // namespace klv
