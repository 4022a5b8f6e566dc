/*
 * Keeps posted notifications in a map for a test to read: a second post under the same identifier
 * overwrites the first, and a removal deletes it.
 */
#pragma once

#include <QMap>
#include <QStringList>

#include "platform/desktop/notification_center.h"

namespace klv::testing {

class RecordedNotifications : public platform::NotificationCenter {
 public:
  void post(const QString& identifier, const QString& title, const QString& body) override {
    shown[identifier] = title + " | " + body;
  }
  void remove(const QString& identifier) override { shown.remove(identifier); }

  /// "title | body" by identifier.
  QMap<QString, QString> shown;
};

}  // namespace klv::testing
