#pragma once

#include <QProperty>
#include <QTimer>

namespace klv::platform {

/// Whether the desktop wants dark windows: what its settings portal says, or else what its theme looks like.
class ColorScheme {
 public:
  /// Make it before anything changes the application's palette.
  ColorScheme();

  QProperty<bool> isDark;

 private:
  /// The portal's signal starts it, which folds a burst of changes into one question.
  QTimer changed_;
};

}  // namespace klv::platform
