#pragma once

#include <QProcessEnvironment>

// The locale variables, as the session's browser will read them.

namespace klv::platform {

/// The locale for formats: "de_DE" for "de_DE.UTF-8@euro". Empty for "C" and its like.
QString formatLocale(const QProcessEnvironment& environment);

/// Language tags such as "en-US", the most wanted first.
QStringList preferredLanguages(const QProcessEnvironment& environment);

}  // namespace klv::platform
