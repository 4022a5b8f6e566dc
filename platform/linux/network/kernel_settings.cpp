/*
 * Changes kernel settings through their files and records the earlier values in a backup file,
 * from which restore() puts them back. The backup is the only state, so another process can do the
 * restoring.
 */
#include "platform/linux/network/kernel_settings.h"

#include <algorithm>

#include <fcntl.h>

#include "core/base/binary.h"
#include "core/base/text.h"

namespace klv::platform {
namespace {

struct Lent {
  std::string name;
  std::string before;
  std::string ours;

  // The order of the fields is the order in the backup file.
  static auto fields(auto& self) { return std::tie(self.name, self.before, self.ours); }
};

// A backup that is absent or unreadable counts as empty.
std::vector<Lent> lentIn(const fs::path& backup) {
  const auto bytes = read_file(backup);
  return bytes ? decode<std::vector<Lent>>(*bytes).value_or(std::vector<Lent>()) : std::vector<Lent>();
}

}  // namespace

Result<std::string> KernelSettings::valueOf(std::string_view name) const {
  const fs::path file = root_ / name;
  // The kernel ends values with a newline, which would spoil the comparisons in set() and
  // restore().
  return std::string(trim(KLV_TRY(with_context(read_text(file), "read {}", file))));
}

Result<> KernelSettings::write(std::string_view name, std::string_view value) const {
  const fs::path file = root_ / name;
  const UniqueFd setting(::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!setting) return fail_errno("write {}", file);
  return with_context(write_all(setting.get(), bytes_of(value)), "write {}", file);
}

// A value that already fits is neither written nor recorded. Otherwise the record reaches the disk
// before the setting changes, so a crash in between loses nothing.
Result<> KernelSettings::set(std::string_view name, std::string_view value) {
  const std::string now = KLV_TRY(valueOf(name));
  if (now == value) return {};
  auto lent = lentIn(backup_);
  if (std::ranges::find(lent, name, &Lent::name) == lent.end()) {
    lent.push_back({std::string(name), now, std::string(value)});
    KLV_TRY(with_context(write_atomic(backup_, encode(lent)), "write {}", backup_));
  }
  return write(name, value);
}

Result<> KernelSettings::raise(std::string_view name, uint64_t atLeast) {
  const auto now = parse_number<uint64_t>(KLV_TRY(valueOf(name)));
  // A value that is not a number compares as lower than any number, so it is replaced.
  return now >= atLeast ? Result<>() : set(name, std::to_string(atLeast));
}

Result<> KernelSettings::restore() {
  for (const Lent& each : lentIn(backup_)) {
    // A failed write returns before the backup is deleted, so the restore can be tried again.
    if (valueOf(each.name).value_or("") == each.ours) KLV_TRY(write(each.name, each.before));
  }
  ::unlink(backup_.c_str());
  return {};
}

}  // namespace klv::platform
