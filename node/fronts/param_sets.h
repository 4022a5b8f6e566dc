#pragma once

#include "core/base/files.h"
#include "core/obfs/params.h"

namespace klv::node {

Result<obfs::Params> load_params(const fs::path& file);

/// The set of `main_file`, then those of the files in `folder` whose names begin with `prefix`, by name and
/// without repeats. One network's bad file must not shut out the others, so it is skipped with a warning.
Result<std::vector<obfs::Params>> load_param_sets(const fs::path& main_file,
                                                  const std::optional<fs::path>& folder,
                                                  std::string_view prefix);

}  // namespace klv::node
