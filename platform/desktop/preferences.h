#pragma once

#include <QJsonObject>
#include <QStringList>
#include <optional>

#include "core/base/result.h"

namespace klv::platform {

/// The user's settings, as typed values under keys. This class keeps them in memory alone.
class Preferences {
 public:
  explicit Preferences(QJsonObject values = {}) : values_(std::move(values)) {}
  virtual ~Preferences() = default;

  /// Undefined when the key is absent. `toBool(true)`, `toInt()` and the like pass over a value of another
  /// type.
  QJsonValue value(const QString& key) const { return values_.value(key); }
  std::optional<QString> text(const QString& key) const;
  QStringList texts(const QString& key) const;

  /// When it cannot be stored, the value still holds until the app quits.
  Result<> set(const QString& key, const QJsonValue& value) { return set({{key, value}}); }
  Result<> setTexts(const QString& key, const QStringList& texts);
  /// Stores all of `changes` or none.
  Result<> set(const QJsonObject& changes);
  Result<> remove(const QString& key);

 private:
  virtual Result<> store(const QJsonObject&) { return {}; }

  QJsonObject values_;
};

}  // namespace klv::platform
