#include "node/agent/runner.h"

#include "core/base/testing/results.h"

namespace klv::agent {
namespace {

using klv::testing::error_of;
using klv::testing::must;

TEST(System, CarriesMoreThanAPipeHoldsInBothDirections) {
  const std::string input(1 << 20, 'x');
  EXPECT_EQ(must(System().run("cat", {}, input)), input);
  EXPECT_EQ(must(System().run("printf", {"%s\\377\n", "$HOME"}, input)), "$HOME\uFFFD\n");
}

TEST(System, AFailureNamesTheCommand) {
  EXPECT_EQ(error_of(System().run("sh", {"-c", "echo out; echo ' why ' >&2; exit 3"})),
            "sh -c echo out; echo ' why ' >&2; exit 3: why");
  EXPECT_EQ(error_of(System().run("sh", {"-c", "kill -9 $$"})), "sh -c kill -9 $$: ");
  EXPECT_EQ(error_of(System().run("no-such-tool", {"x"})), "no-such-tool: No such file or directory");
}

}  // namespace
}  // namespace klv::agent
