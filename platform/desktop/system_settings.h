#pragma once

#include <QStringList>
#include <functional>

#include <QCoro/Task>

#include "core/base/result.h"

namespace klv::platform {

/// The settings of the desktop that tell where its user is.
struct RegionalSettings {
  /// "Europe/Berlin".
  QString timeZone;
  /// The desktop sets the time zone from the machine's location.
  bool autoTimeZone = false;
  /// The locale for formats, such as "de_DE": no encoding and no variant. Empty for a neutral one.
  QString locale;
  /// Language tags such as "en-US", the most wanted first.
  QStringList languages;
  bool locationServices = false;
};

enum class SettingsPane { languageAndRegion, locationPrivacy };

class SystemSettings {
 public:
  virtual ~SystemSettings() = default;

  virtual RegionalSettings regional() const = 0;

  /// Also turns the automatic time zone off. The system may ask for an administrator; if the user backs out,
  /// the failure is `operation_canceled`.
  virtual QCoro::Task<Result<>> setTimeZone(QString zone) = 0;

  /// Whether this desktop has settings that `open` knows how to show.
  virtual bool canOpen(SettingsPane pane) const = 0;
  virtual void open(SettingsPane pane) = 0;
  /// In the user's browser.
  virtual void openUrl(const QString& url) = 0;

  /// Called when the time zone or the locale has changed.
  std::function<void()> onRegionalChange;
};

}  // namespace klv::platform
