#pragma once

#include <QStringList>
#include <functional>

#include "core/base/result.h"

class QWidget;

namespace klv::kit {

/// What assistive technology is told about a control.
struct ControlState {
  bool enabled = false;
  bool checked = false;
  bool focused = false;
  /// A field's text, or what a picker has chosen.
  QString value;
};

/// Works a window as a person does: by what it says, with real mouse and key events. For tests only.
///
/// A `name` is a visible text or an accessible name, whole; a field goes by its label or its placeholder.
/// Where several controls share one, `near` is a text in the same row. While a menu is open, `click` chooses
/// from it.
class User {
 public:
  /// `window` gives null while there is none.
  explicit User(std::function<QWidget*()> window) : window_(std::move(window)) {}

  /// In reading order, also those that are scrolled out of view.
  QStringList texts() const;
  /// Whether some text contains `part`.
  bool sees(const QString& part) const;
  Result<ControlState> control(const QString& name, const QString& near = {}) const;

  /// Fails if there is no such control, or it is disabled.
  Result<> click(const QString& name, const QString& near = {}) const;
  /// Replaces what the field holds.
  Result<> type(const QString& name, const QString& text, const QString& near = {}) const;
  /// As Qt writes keys: "Return", "Shift+Tab".
  Result<> press(const QString& keys) const;

  /// Saves what the window shows as a PNG.
  Result<> capture(const QString& path) const;

 private:
  /// With every update done.
  Result<QWidget*> window() const;

  std::function<QWidget*()> window_;
};

}  // namespace klv::kit
