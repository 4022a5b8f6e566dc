#pragma once

#include "core/base/result.h"

namespace klv::platform {

/// Turns root into the provider's own user, for good. Only for a process that has no other thread yet.
Result<> becomeProviderUser();

}  // namespace klv::platform
