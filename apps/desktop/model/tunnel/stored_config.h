#pragma once

#include <QString>
#include <optional>

#include "core/base/result.h"
#include "platform/desktop/desktop.h"

namespace klv::app {

/// The newest tunnel configuration. Its text is a preference, but for the keys, which are in the keychain.
class StoredConfig {
 public:
  explicit StoredConfig(const platform::Desktop& desktop) : desktop_(desktop) {}

  /// `config` as the preference would hold it.
  static QString withoutKeys(const QString& config);

  /// Enough to show and to compare, and there even while the keychain is locked.
  std::optional<QString> textWithoutKeys() const;
  QString name() const;

  Result<QString> load() const;

  /// The keys first: a text without them is of no use.
  Result<> storeKeys(const QString& text) const;
  Result<> storeText(const QString& text, const QString& name) const;

 private:
  const platform::Desktop& desktop_;
};

}  // namespace klv::app
