#pragma once

#include "core/base/files.h"

namespace klv::platform {

/// Settings of the kernel that the tunnel needs, lent as the resolver's file is: what they were is kept on
/// disk, so that it comes back after a crash or a power cut too.
class KernelSettings {
 public:
  /// `root` is where the kernel shows them.
  explicit KernelSettings(fs::path backup, fs::path root = "/proc/sys")
      : backup_(std::move(backup)), root_(std::move(root)) {}

  /// `name` is its path under the root, such as "net/ipv4/conf/all/src_valid_mark".
  Result<> set(std::string_view name, std::string_view value);
  /// Sets a number that is lower.
  Result<> raise(std::string_view name, uint64_t atLeast);
  /// Leaves a setting alone that another program has changed since.
  Result<> restore();

 private:
  Result<std::string> valueOf(std::string_view name) const;
  Result<> write(std::string_view name, std::string_view value) const;

  fs::path backup_;
  fs::path root_;
};

}  // namespace klv::platform
