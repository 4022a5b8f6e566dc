#pragma once

#include <QString>

#include "platform/desktop/desktop.h"

namespace klv::app {

/// The app's notifications, behind the user's switch. It holds no state: make one where it is needed.
class Notifier {
 public:
  explicit Notifier(const platform::Desktop& desktop) : desktop_(desktop) {}

  bool enabled() const;
  void setEnabled(bool enabled) const;

  /// Takes the place of an earlier notification with that identifier.
  void post(const QString& identifier, const QString& title, const QString& body) const;
  /// Whatever the switch says.
  void remove(const QString& identifier) const;

 private:
  const platform::Desktop& desktop_;
};

}  // namespace klv::app
