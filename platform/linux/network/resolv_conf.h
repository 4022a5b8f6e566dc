#pragma once

#include <vector>

#include "core/base/files.h"

namespace klv::platform {

/// The resolver's file, lent to the tunnel. What stood there is kept on disk, so that it comes back after a
/// crash or a power cut too.
class ResolvConf {
 public:
  ResolvConf(fs::path file, fs::path backup) : file_(std::move(file)), backup_(std::move(backup)) {}

  /// If another program has written the file meanwhile, its version is the one to come back.
  Result<> takeOver(const std::vector<std::string>& servers);
  /// Leaves a file alone that is no longer ours.
  Result<> restore();

  /// The servers that the machine would use without us.
  std::vector<std::string> systemServers() const;

 private:
  fs::path file_;
  fs::path backup_;
};

/// The "nameserver" values of such a file; none if it cannot be read.
std::vector<std::string> nameServersIn(const fs::path& file);

}  // namespace klv::platform
