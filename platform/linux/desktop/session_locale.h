#pragma once

#include <QProcessEnvironment>
#include <filesystem>
#include <vector>

// The locale variables, as the session's browser will read them.

namespace klv::platform {

/// The locale for formats: "de_DE" for "de_DE.UTF-8@euro". Empty for "C" and its like.
QString formatLocale(const QProcessEnvironment& environment);

/// Language tags such as "en-US", the most wanted first.
QStringList preferredLanguages(const QProcessEnvironment& environment);

/// The locale variables that the first readable file of each group assigns, a later group's over an earlier
/// one's: `{{"/etc/locale.conf", "/etc/default/locale"}, {"~/.config/locale.conf"}}`.
QProcessEnvironment localeSettings(const std::vector<std::vector<std::filesystem::path>>& groups);

/// A session takes the desktop's locale settings at login, so its own variables are right until the user
/// changes them: from then on, the settings as they are `now` stand in for every locale variable.
QProcessEnvironment currentLocale(const QProcessEnvironment& session, const QProcessEnvironment& atLogin,
                                  const QProcessEnvironment& now);

}  // namespace klv::platform
