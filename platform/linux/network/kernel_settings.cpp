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

  static auto fields(auto& self) { return std::tie(self.name, self.before, self.ours); }
};

fs::path fileOf(std::string_view name) { return fs::path("/proc/sys") / name; }

Result<std::string> valueOf(std::string_view name) {
  return std::string(trim(KLV_TRY(with_context(read_text(fileOf(name)), "read {}", fileOf(name)))));
}

Result<> write(std::string_view name, std::string_view value) {
  const UniqueFd setting(::open(fileOf(name).c_str(), O_WRONLY | O_CLOEXEC));
  if (!setting) return fail_errno("write {}", fileOf(name));
  return with_context(write_all(setting.get(), bytes_of(value)), "write {}", fileOf(name));
}

std::vector<Lent> lentIn(const fs::path& backup) {
  const auto bytes = read_file(backup);
  return bytes ? decode<std::vector<Lent>>(*bytes).value_or(std::vector<Lent>()) : std::vector<Lent>();
}

}  // namespace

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

Result<> KernelSettings::restore() {
  for (const Lent& each : lentIn(backup_)) {
    if (valueOf(each.name).value_or("") == each.ours) KLV_TRY(write(each.name, each.before));
  }
  ::unlink(backup_.c_str());
  return {};
}

}  // namespace klv::platform
