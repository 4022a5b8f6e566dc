#pragma once

#include <functional>
#include <optional>

#include <QCoro/Task>

#include "core/base/result.h"

namespace klv::platform {

struct ExtensionProperties {
  /// Installed, running and open to this user.
  bool isEnabled = false;
  /// Of the installed copy.
  QString version;
  /// Of the copy that the app carries, when that can be read.
  std::optional<QString> bundledVersion;
};

/// Installs the tunnel extension that the app carries.
class ExtensionManager {
 public:
  virtual ~ExtensionManager() = default;

  virtual QCoro::Task<Result<ExtensionProperties>> properties() = 0;

  /// Installs the app's copy, in place of any other. `onNeedsApproval` is called, before this returns, if the
  /// system asks the user first.
  virtual QCoro::Task<Result<>> activate(std::function<void()> onNeedsApproval) = 0;
};

}  // namespace klv::platform
