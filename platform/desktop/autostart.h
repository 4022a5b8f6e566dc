#pragma once

#include "core/base/result.h"

namespace klv::platform {

/// Whether the desktop starts the app at login. The user can also change that behind the app's back.
class Autostart {
 public:
  virtual ~Autostart() = default;

  virtual bool enabled() const = 0;
  virtual Result<> setEnabled(bool enabled) = 0;
};

}  // namespace klv::platform
