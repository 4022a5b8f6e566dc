#include "core/obfs/params.h"

#include "core/base/testing/results.h"
#include "core/base/text.h"
#include "core/obfs/testing/samples.h"

namespace klv::obfs {
namespace {

using namespace klv::testing;

TEST(Params, GeneratedSetsAreValidAndSurviveTheirText) {
  FastRandom random;
  for (int i = 0; i < 500; ++i) {
    const Params params = Params::generate(random);
    ASSERT_EQ(must(Params::parse(params.to_text())), params);
  }
  EXPECT_EQ(must(Params::parse(to_lower(sample_params().to_text()))), sample_params());
}

TEST(Params, ABadSetIsRefusedWithItsReason) {
  const std::pair<std::string, std::string> cases[] = {
      {"Foo = 1", "unknown key `Foo`"},
      {"jc = -1", "`jc` is not a valid number"},
      {"S1 =", "`S1` is not a valid number"},
      {"h2 = 4294967296", "h2 too large"},
      {"H2 = 11", "H1..H4 must be distinct"},
      {"Jc = 129", "Jc too large"},
      {"Jmax = 1233", "Jmax too large"},
      {"Jmin = 641", "Jmin must not exceed Jmax"},
      {"Jmin = 0", "Jmin must be at least 1"},
      {"S3 = 7", "S3 must be at least 8"},
      {"S1 = 4294967295", "S1 too large"},
      {"S2 = 56", "S2 gives a datagram the size of a WireGuard handshake"},
      {"S4 = 33", "S4 too large"},
  };
  for (const auto& [line, reason] : cases) {
    EXPECT_EQ(error_of(Params::parse(sample_params().to_text() + line)), reason);
  }
  EXPECT_EQ(error_of(Params::parse("Jc = 1")), "missing `Jmin`");
}

}  // namespace
}  // namespace klv::obfs
