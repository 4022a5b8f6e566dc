#pragma once

#include "core/base/files.h"

namespace klv::platform {

/// Settings of the kernel that the tunnel needs, lent as the resolver's file is: what they were is kept on
/// disk, so that it comes back after a crash or a power cut too.
class KernelSettings {
 public:
  explicit KernelSettings(fs::path backup) : backup_(std::move(backup)) {}

  /// `name` is its path under /proc/sys, such as "net/ipv4/conf/all/src_valid_mark".
  Result<> set(std::string_view name, std::string_view value);
  /// Leaves a setting alone that another program has changed since.
  Result<> restore();

 private:
  fs::path backup_;
};

}  // namespace klv::platform
