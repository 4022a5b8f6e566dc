#include "node/fronts/param_sets.h"

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"
#include "core/obfs/testing/samples.h"

namespace klv::node {
namespace {

using namespace klv::testing;

TEST(ParamSets, ComeInOrderWithoutRepeatsOrBadFiles) {
  const TempFolder folder;
  const std::pair<std::string, std::string> files[] = {
      {"main", sample_params(0).to_text()},   {"n_b", sample_params(2).to_text()},
      {"n_B", sample_params(1).to_text()},    {"n_again", sample_params(0).to_text() + "# the same"},
      {"n_\xff", sample_params(3).to_text()}, {"n_bad", "Jc"},
      {"other", sample_params(4).to_text()},  {"n_binary", sample_params(5).to_text() + "#\xff"},
  };
  for (const auto& [name, text] : files) must(write_atomic(folder / name, text));
  fs::create_directory(folder / "n_folder");

  EXPECT_EQ(must(load_param_sets(folder / "main", folder.path(), "n_")),
            (std::vector{sample_params(0), sample_params(1), sample_params(2)}));
  EXPECT_EQ(error_of(load_param_sets(folder / "n_bad", std::nullopt, "")), "expected `Key = value`");
  EXPECT_EQ(error_of(load_param_sets(folder / "main", folder / "none", "")),
            fmt::format("read {}: No such file or directory", folder / "none"));
}

}  // namespace
}  // namespace klv::node
