#include "node/agent/obfs_files.h"

#include "core/base/key_value.h"
#include "core/base/text.h"
#include "node/agent/logger.h"

namespace klv::agent {
namespace {

constexpr std::string_view extension = ".conf";

fs::path restart_marker(const Config& config) { return config.state / "fronts-restart-owed"; }

Result<> owe_restart(const Config& config) { return write_atomic(restart_marker(config), ""); }

bool is_parameter_file(const fs::path& file) {
  return file.extension() == extension && netstate::NetworkId::from_hex(file.stem().native());
}

/// Each wanted file with its text.
std::map<fs::path, std::string> plan_obfs(const fs::path& etc, const ObfsPlan& plan) {
  std::map<fs::path, std::string> files;
  for (const auto& [network, text] : plan) {
    if (is_utf8(text) && !normalize_obfs(text).empty()) files.emplace(obfs_file(etc, network), text);
  }
  return files;
}

}  // namespace

fs::path obfs_file(const fs::path& etc, const netstate::NetworkId& network) {
  return obfs_dir(etc) / network.to_hex().append(extension);
}

std::vector<std::string> normalize_obfs(std::string_view text) {
  std::vector<std::string> normal;
  for (const std::string_view line : content_lines(text)) {
    std::vector<std::string_view> pieces = split(line, '=');
    std::ranges::transform(pieces, pieces.begin(), trim);
    normal.push_back(fmt::to_string(fmt::join(pieces, " = ")));
  }
  std::ranges::sort(normal);
  return normal;
}

Result<> sync_obfs(const Config& config, const ObfsPlan& plan) {
  const fs::path dir = obfs_dir(config.etc);
  KLV_TRY(make_folder(dir));
  const auto wanted = plan_obfs(config.etc, plan);

  for (const std::string& name : KLV_TRY(list_folder(dir))) {
    if (!is_parameter_file(name) || wanted.contains(dir / name)) continue;
    KLV_TRY(owe_restart(config));
    KLV_TRY(remove_durably(dir / name));
  }
  for (const auto& [file, text] : wanted) {
    if (normalize_obfs(read_text(file).value_or("")) == normalize_obfs(text)) continue;
    KLV_TRY(owe_restart(config));
    KLV_TRY(write_atomic(file, text));
  }
  return {};
}

bool fronts_restart_owed(const Config& config) {
  std::error_code ignored;
  return fs::exists(restart_marker(config), ignored);
}

Result<> restart_fronts(Runner& runner, const Config& config) {
  logger.info("network obfuscation params changed; restarting the fronts");
  KLV_TRY(runner.run("systemctl", {"restart", "klv-node"}));
  return remove_durably(restart_marker(config));
}

}  // namespace klv::agent
