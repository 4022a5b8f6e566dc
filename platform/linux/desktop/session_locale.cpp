#include "platform/linux/desktop/session_locale.h"

namespace klv::platform {
namespace {

QString bareName(const QString& locale) {
  const QString name = locale.section('@', 0, 0).section('.', 0, 0);
  return name == "C" || name == "POSIX" ? "" : name;
}

QString localeOf(const QProcessEnvironment& environment, const char* category) {
  for (const char* variable : {"LC_ALL", category, "LANG"}) {
    if (const QString locale = environment.value(variable); !locale.isEmpty()) return bareName(locale);
  }
  return {};
}

}  // namespace

QString formatLocale(const QProcessEnvironment& environment) { return localeOf(environment, "LC_TIME"); }

QStringList preferredLanguages(const QProcessEnvironment& environment) {
  QStringList tags;
  for (const QString& locale : environment.value("LANGUAGE").split(':')
                                   << localeOf(environment, "LC_MESSAGES")) {
    tags << bareName(locale).replace('_', '-');
  }
  tags.removeAll("");
  tags.removeDuplicates();
  return tags;
}

}  // namespace klv::platform
