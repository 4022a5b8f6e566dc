/*
 * Keeps a tunnel configuration in two halves: its text as a preference, with a placeholder for
 * each key's value, and the values in one keychain entry. One pattern finds the values on the way
 * in and the placeholders on the way out, and `load` joins them by position alone. So `storeKeys`
 * and `storeText` must be given the same text.
 */
#include "apps/desktop/model/tunnel/stored_config.h"

#include <QRegularExpression>

#include "apps/desktop/support/localization.h"
#include "platform/desktop/keychain.h"
#include "platform/desktop/preferences.h"

namespace klv::app {
namespace {

constexpr const char* textKey = "config";
constexpr const char* nameKey = "configName";
/// Holds the keys' values, one a line, in the order of the text.
constexpr const char* account = "tunnel";
// Must itself match `keyValue`, or `load` would not find where the keys belong.
constexpr QLatin1StringView placeholder("<keychain>");

const QRegularExpression& keyValue() {
  // `\K` drops the name and the equals sign from the match, so only the value is captured or
  // replaced. `\V+` stops at the line's end and needs at least one character.
  static const QRegularExpression pattern(R"((?im)^\h*(?:PrivateKey|PresharedKey)\h*=\h*\K\V+)");
  return pattern;
}

}  // namespace

QString StoredConfig::withoutKeys(const QString& config) {
  return QString(config).replace(keyValue(), placeholder);
}

std::optional<QString> StoredConfig::textWithoutKeys() const { return desktop_.preferences->text(textKey); }

QString StoredConfig::name() const { return desktop_.preferences->text(nameKey).value_or(""); }

Result<QString> StoredConfig::load() const {
  auto text = textWithoutKeys();
  if (!text) return failure(tr("Import a config first"));

  const auto secret = desktop_.keychain->get(account);
  if (!secret) return failure(tr("Couldn't read the tunnel's key: %@", secret.error()));

  // An absent entry becomes an empty string. Skipping empty parts makes that no keys, not one
  // empty key.
  QStringList keys = secret->value_or("").split('\n', Qt::SkipEmptyParts);
  QString whole;
  qsizetype copied = 0;
  for (const QRegularExpressionMatch& match : keyValue().globalMatch(*text)) {
    if (keys.empty()) return failure(tr("The tunnel's key is missing from the keychain"));
    // Copies what lies between the last value and this one, then puts the next key where the
    // placeholder stood.
    whole += text->sliced(copied, match.capturedStart() - copied) + keys.takeFirst();
    copied = match.capturedEnd();
  }
  return whole + text->sliced(copied);
}

Result<> StoredConfig::storeKeys(const QString& text) const {
  QStringList keys;
  for (const QRegularExpressionMatch& match : keyValue().globalMatch(text)) keys << match.captured();
  // A line break can separate the keys, as `\V+` never captures one.
  return desktop_.keychain->set(account, keys.join('\n'));
}

Result<> StoredConfig::storeText(const QString& text, const QString& name) const {
  return desktop_.preferences->set({{textKey, withoutKeys(text)}, {nameKey, name}});
}

}  // namespace klv::app
