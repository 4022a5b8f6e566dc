#include "node/fronts/param_sets.h"

#include <algorithm>
#include <set>

#include "core/base/text.h"
#include "node/common/log.h"

namespace klv::node {
namespace {

constexpr Logger logger("klv_node");

Result<std::set<fs::path>> files_in(const fs::path& folder, std::string_view prefix) {
  std::error_code error;
  fs::directory_iterator entry(folder, error);
  if (error) return fail(error);

  std::set<fs::path> files;
  for (; entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename();
    if (is_utf8(name) && name.starts_with(prefix)) files.insert(entry->path());
  }
  return files;
}

}  // namespace

Result<obfs::Params> load_params(const fs::path& file) {
  const std::string text = KLV_TRY(with_context(read_text(file), "read {}", file));
  if (!is_utf8(text)) return fail("read {}: not UTF-8 text", file);
  return obfs::Params::parse(text);
}

Result<std::vector<obfs::Params>> load_param_sets(const fs::path& main_file,
                                                  const std::optional<fs::path>& folder,
                                                  std::string_view prefix) {
  std::vector sets{KLV_TRY(load_params(main_file))};
  if (!folder) return sets;

  const auto files = KLV_TRY(with_context(files_in(*folder, prefix), "read {}", *folder));
  for (const fs::path& file : files) {
    if (file == main_file) continue;
    const auto set = load_params(file);
    if (!set) {
      logger.warn(fmt::format("skipping params: {}", set.error()), {{"file", file}});
    } else if (std::ranges::count(sets, *set) == 0) {
      sets.push_back(*set);
    }
  }
  return sets;
}

}  // namespace klv::node
