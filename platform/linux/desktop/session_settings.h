#pragma once

#include <QProcessEnvironment>
#include <QTimer>

#include "platform/desktop/system_settings.h"

namespace klv::platform {

/// The time zone of timedate1, the session's locale, GeoClue, and the switches that GNOME puts before them.
class SessionSettings : public SystemSettings {
 public:
  SessionSettings();

  RegionalSettings regional() const override;
  QCoro::Task<Result<>> setTimeZone(QString zone) override;
  bool canOpen(SettingsPane pane) const override;
  void open(SettingsPane pane) override;
  void openUrl(const QString& url) override;

 private:
  QCoro::Task<> refresh();

  /// The services' signals start it, which folds a burst of them into one refresh.
  QTimer changed_;
  /// Asking may start the service, which takes too long for `regional`.
  bool geoClueLocates_ = false;
  /// The desktop's locale settings when the app started, which its environment came from.
  QProcessEnvironment localeAtStart_;
};

}  // namespace klv::platform
