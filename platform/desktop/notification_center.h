#pragma once

#include <QString>

namespace klv::platform {

/// The desktop's notifications. Texts are plain, and what cannot be delivered is dropped.
class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;

  /// Takes the place of the notification that was last posted under `identifier`.
  virtual void post(const QString& identifier, const QString& title, const QString& body) = 0;
  virtual void remove(const QString& identifier) = 0;
};

}  // namespace klv::platform
