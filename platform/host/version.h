#pragma once

#include "core/base/files.h"

namespace klv::platform {

/// What tells one build of the extension from another, without running it: its executable's digest.
Result<std::string> extensionVersion(const fs::path& executable);

}  // namespace klv::platform
