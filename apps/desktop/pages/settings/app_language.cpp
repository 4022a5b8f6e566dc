/*
 * Stores the user's language as a list of codes in the desktop preferences and reads it back as
 * one of three choices. The picker starts from the stored choice. A different choice goes through
 * `apply`, which writes the list or removes it and then asks for a relaunch, because the language
 * is read at the start.
 */
#include "apps/desktop/pages/settings/app_language.h"

#include <QLocale>

#include "apps/desktop/model/tunnel/app_log.h"
#include "platform/desktop/preferences.h"

namespace klv::app {
namespace {

constexpr const char* languagesKey = "AppleLanguages";

void apply(const Environment& env, AppLanguage language) {
  platform::Preferences& preferences = *env.desktop.preferences;
  // Picking the current choice again must not restart the app. It also leaves a list such as
  // "de-DE" alone, which counts as `system`, when the user picks System.
  if (language == currentLanguage(preferences)) return;
  logFailure("language",
             language == AppLanguage::system
                 ? preferences.remove(languagesKey)
                 : preferences.setTexts(languagesKey, {language == AppLanguage::en ? "en" : "ru"}));
  env.relaunch();
}

}  // namespace

QString title(AppLanguage language) {
  return language == AppLanguage::en ? "English" : language == AppLanguage::ru ? "Русский" : tr("System");
}

AppLanguage currentLanguage(const platform::Preferences& preferences) {
  // Only the first entry counts, cut to two letters: "en-GB" gives "en". An empty list gives an
  // empty code and so `system`, as does a language the app doesn't offer.
  const QString code = preferences.texts(languagesKey).value(0).left(2);
  return code == "en" ? AppLanguage::en : code == "ru" ? AppLanguage::ru : AppLanguage::system;
}

QStringList wantedLanguages(const platform::Preferences& preferences) {
  return currentLanguage(preferences) == AppLanguage::system ? QLocale::system().uiLanguages()
                                                             : preferences.texts(languagesKey);
}

Choices languageChoices(const Environment& env) {
  // The setter runs long after this function has returned, so it holds its own copy of `env`.
  const Binding<AppLanguage> language(currentLanguage(*env.desktop.preferences),
                                      [env](AppLanguage chosen) { apply(env, chosen); });
  return choices(language, allLanguages, [](AppLanguage one) { return title(one); });
}

}  // namespace klv::app
