#include "platform/linux/network/resolv_conf.h"

#include <fcntl.h>

#include "core/base/binary.h"
#include "core/base/text.h"

namespace klv::platform {
namespace {

constexpr std::string_view signature = "# Written by Kalvoren while its tunnel is up.\n";
constexpr uint32_t readableByAll = 0644;

/// A link, a file, or with neither nothing at all.
struct Original {
  std::optional<std::string> linkTarget;
  std::optional<std::string> content;
  uint32_t mode = 0;

  static auto fields(auto& self) { return std::tie(self.linkTarget, self.content, self.mode); }
};

Result<Original> originalAt(const fs::path& file) {
  std::error_code noLink, absent;
  const fs::path target = fs::read_symlink(file, noLink);
  if (!noLink) return Original{.linkTarget = target};
  return Original{.content = KLV_TRY(read_text_if_present(file)),
                  .mode = static_cast<uint32_t>(fs::status(file, absent).permissions())};
}

Result<Original> originalIn(const fs::path& backup) { return decode<Original>(KLV_TRY(read_file(backup))); }

/// In a container the file is a mount of its own, which can be written but not replaced.
Result<> replace(const fs::path& file, std::string_view content, mode_t mode) {
  const auto replaced = write_atomic(file, content, mode);
  if (replaced || !replaced.error().is(std::errc::device_or_resource_busy)) return replaced;
  const UniqueFd inPlace(::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!inPlace) return fail_errno();
  return write_all(inPlace.get(), bytes_of(content));
}

Result<> putBack(const Original& original, const fs::path& file) {
  if (original.content) return replace(file, *original.content, original.mode);
  if (!original.linkTarget) return ::unlink(file.c_str()) == 0 ? Result<>() : fail_errno();

  const fs::path link = fs::path(file).replace_filename(".resolv.conf.kalvoren");
  ::unlink(link.c_str());
  if (::symlink(original.linkTarget->c_str(), link.c_str()) != 0) return fail_errno();
  return ::rename(link.c_str(), file.c_str()) == 0 ? Result<>() : fail_errno();
}

std::vector<std::string> nameServersOf(std::string_view content) {
  std::vector<std::string> servers;
  for (const std::string_view line : lines(content)) {
    const auto parts = words(line);
    if (parts.size() >= 2 && parts[0] == "nameserver") servers.emplace_back(parts[1]);
  }
  return servers;
}

}  // namespace

Result<> ResolvConf::takeOver(const std::vector<std::string>& servers) {
  std::string wanted(signature);
  for (const std::string& server : servers) wanted += fmt::format("nameserver {}\n", server);

  const std::string current = read_text(file_).value_or("");
  if (current == wanted) return {};
  if (!current.starts_with(signature)) {
    const Original original = KLV_TRY(with_context(originalAt(file_), "read {}", file_));
    KLV_TRY(with_context(write_atomic(backup_, encode(original)), "write {}", backup_));
  }
  return with_context(replace(file_, wanted, readableByAll), "write {}", file_);
}

Result<> ResolvConf::restore() {
  if (read_text(file_).value_or("").starts_with(signature)) {
    const Original original = KLV_TRY(with_context(originalIn(backup_), "read {}", backup_));
    KLV_TRY(with_context(putBack(original, file_), "restore {}", file_));
  }
  ::unlink(backup_.c_str());
  return {};
}

std::vector<std::string> ResolvConf::systemServers() const {
  if (!read_text(file_).value_or("").starts_with(signature)) return nameServersIn(file_);
  const Original original = originalIn(backup_).value_or(Original());
  return original.linkTarget ? nameServersIn(file_.parent_path() / *original.linkTarget)
                             : nameServersOf(original.content.value_or(""));
}

std::vector<std::string> nameServersIn(const fs::path& file) {
  return nameServersOf(read_text(file).value_or(""));
}

}  // namespace klv::platform
