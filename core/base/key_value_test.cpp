#include "core/base/key_value.h"

#include "core/base/testing/results.h"

namespace klv {
namespace {

TEST(KeyValue, CommentsAndBlankLinesGoAndTheFirstEqualsSignSplits) {
  const auto pairs =
      testing::must(parse_key_values("# a = 1\r\n\n  Key=  YQ== # why\r\nempty =\n\t\nlast = 2"));
  EXPECT_EQ(pairs, (std::vector<KeyValue>{{"Key", "YQ=="}, {"empty", ""}, {"last", "2"}}));
  EXPECT_EQ(testing::error_of(parse_key_values("a = 1\nb # = 2")), "expected `Key = value`");
}

}  // namespace
}  // namespace klv
