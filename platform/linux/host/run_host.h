#pragma once

#include <vector>

#include "core/base/files.h"

namespace klv::platform {

struct HostOptions {
  /// The users who approved the extension. Root is always admitted.
  std::vector<uid_t> owners;
  fs::path stateFolder = "/var/lib/kalvoren-tunnel";
};

/// The root service that keeps the profile and runs the provider. SIGTERM, SIGINT and `handOverSignal` stop
/// the tunnel and end it.
Result<> runHost(const HostOptions& options);

}  // namespace klv::platform
