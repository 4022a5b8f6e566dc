#include "core/base/text.h"

#include <gmock/gmock.h>

namespace klv {
namespace {

using ::testing::ElementsAre;

TEST(Text, Splits) {
  EXPECT_THAT(split("a,,b,", ','), ElementsAre("a", "", "b", ""));
  EXPECT_THAT(words(" a \t b\n"), ElementsAre("a", "b"));
  EXPECT_THAT(lines("a\r\n\nb\n"), ElementsAre("a", "", "b"));
  EXPECT_THAT(lines(""), ElementsAre());
}

TEST(Text, MendsWhatIsNotUtf8) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"aя€😀", "aя€😀"},
      {"\xc0\xaf", "\uFFFD\uFFFD"},            // overlong
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xf4\x90", "\uFFFD\uFFFD"},            // beyond the last character
      {"\xe2\x82!", "\uFFFD!"},                // cut short
  };
  for (auto [text, mended] : cases) {
    EXPECT_EQ(lossy_utf8(text), mended);
    EXPECT_EQ(is_utf8(text), text == mended);
  }
}

TEST(Text, KnowsWhatBreaksALine) {
  EXPECT_TRUE(is_single_line("Анна’s laptop"));
  for (auto text : {"a\n", "\t", "\x7f", "\u0085", "\u2028", "\u2029", "\xff"})
    EXPECT_FALSE(is_single_line(text));
}

}  // namespace
}  // namespace klv
