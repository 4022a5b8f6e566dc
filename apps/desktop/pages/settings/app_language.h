#pragma once

#include <array>

#include "apps/desktop/pages/common/environment.h"

namespace klv::app {

enum class AppLanguage { system, en, ru };

inline constexpr std::array allLanguages{AppLanguage::system, AppLanguage::en, AppLanguage::ru};

/// A language is named in itself.
QString title(AppLanguage language);

/// The user's choice. It takes effect when the app starts.
AppLanguage currentLanguage(const platform::Preferences& preferences);

/// What to start in, best first: the user's choice, or else the desktop's languages.
QStringList wantedLanguages(const platform::Preferences& preferences);

/// For a picker. Choosing another language stores it and relaunches the app.
Choices languageChoices(const Environment& env);

}  // namespace klv::app
