#include "apps/desktop/language/language.h"

#include <QLocale>
#include <span>

#include "apps/desktop/support/localization.h"

namespace klv::app {
namespace {

struct Entry {
  const char* key;
  const char* translation;
};

constexpr Entry russian[] = {
#include "russian.inc"
};

/// The texts stand in English already; only the counted ones need the form that agrees with their count.
constexpr Entry english[] = {
#include "english.inc"
};

QHash<QString, QString> tableOf(std::span<const Entry> entries) {
  QHash<QString, QString> translations;
  for (const auto [key, translation] : entries) translations.insert(key, translation);
  return translations;
}

bool prefersRussian(const QStringList& wanted) {
  for (const QString& code : wanted) {
    const QLocale::Language language = QLocale(code).language();
    if (language == QLocale::Russian || language == QLocale::English) return language == QLocale::Russian;
  }
  return false;
}

}  // namespace

void installLanguage(const QStringList& wanted) {
  if (prefersRussian(wanted)) return installCatalogue("ru", tableOf(russian));
  installCatalogue("en", tableOf(english));
}

}  // namespace klv::app
