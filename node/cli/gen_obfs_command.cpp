#include "core/obfs/params.h"
#include "node/cli/commands.h"

namespace klv::cli {

Command gen_obfs_command() {
  return {
      .name = "gen-obfs",
      .description = "Print random obfuscation params",
      .run = []() -> Result<> {
        FastRandom random;
        fmt::print("{}", obfs::Params::generate(random).to_text());
        return {};
      },
  };
}

}  // namespace klv::cli
