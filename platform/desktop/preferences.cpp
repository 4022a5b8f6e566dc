/*
 * Reads settings by type and writes changes to memory first, then passes the whole set to the
 * virtual `store`, whose result the caller gets.
 */
#include "platform/desktop/preferences.h"

#include <QJsonArray>

namespace klv::platform {

std::optional<QString> Preferences::text(const QString& key) const {
  const QJsonValue found = value(key);
  return found.isString() ? std::optional(found.toString()) : std::nullopt;
}

QStringList Preferences::texts(const QString& key) const {
  QStringList texts;
  // One item that is not a string empties the whole result: ["de", 5] gives no texts, just as an
  // absent key does.
  for (const QJsonValue item : value(key).toArray()) {
    if (!item.isString()) return {};
    texts << item.toString();
  }
  return texts;
}

Result<> Preferences::setTexts(const QString& key, const QStringList& texts) {
  return set(key, QJsonArray::fromStringList(texts));
}

Result<> Preferences::set(const QJsonObject& changes) {
  for (const QString& key : changes.keys()) values_[key] = changes[key];
  return store(values_);
}

Result<> Preferences::remove(const QString& key) {
  values_.remove(key);
  return store(values_);
}

}  // namespace klv::platform
