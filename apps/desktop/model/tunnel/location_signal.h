#pragma once

#include <QString>
#include <optional>

namespace klv::app {

enum class SignalStatus {
  ok,
  /// A reminder, never a problem.
  info,
  /// Shows the real location in some situations.
  warn,
  /// Shows the real location now.
  fail,
};

/// What a row of the location check offers to do.
struct SignalFix {
  enum Kind {
    setTimeZone,
    killSwitchAlways,
    openLanguageRegion,
    openLocationPrivacy,
    openGoogleCountry,
    openBypass,
  };

  Kind kind;
  /// For `setTimeZone`.
  QString zone;

  QString label() const;
  /// The app carries it out itself, rather than opening a page.
  bool isAutomatic() const { return kind == setTimeZone || kind == killSwitchAlways; }

  bool operator==(const SignalFix&) const = default;
};

/// One row of the location check. Its texts are ready to show.
struct LocationSignal {
  /// Stored when the user dismisses the row, so it never changes.
  QString id;
  QString title;
  QString detail;
  SignalStatus status = SignalStatus::ok;
  std::optional<SignalFix> fix;

  bool operator==(const LocationSignal&) const = default;
};

}  // namespace klv::app
