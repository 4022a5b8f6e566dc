#include "apps/desktop/language/language.h"

#include <QLocale>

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

bool prefersRussian(const QStringList& wanted) {
  for (const QString& code : wanted) {
    const QLocale::Language language = QLocale(code).language();
    if (language == QLocale::Russian || language == QLocale::English) return language == QLocale::Russian;
  }
  return false;
}

}  // namespace

void installLanguage(const QStringList& wanted) {
  if (!prefersRussian(wanted)) return installCatalogue("en", {});
  QHash<QString, QString> translations;
  for (const auto [key, translation] : russian) translations.insert(key, translation);
  installCatalogue("ru", std::move(translations));
}

}  // namespace klv::app
