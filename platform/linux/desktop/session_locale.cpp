#include "platform/linux/desktop/session_locale.h"

#include <QFile>

namespace klv::platform {
namespace {

QString bareName(const QString& locale) {
  const QString name = locale.section('@', 0, 0).section('.', 0, 0);
  return name == "C" || name == "POSIX" ? "" : name;
}

bool isLocaleVariable(const QString& name) {
  return name == "LANG" || name == "LANGUAGE" || name.startsWith("LC_");
}

/// Lines such as `LANG="de_DE.UTF-8"`, as localed and update-locale write them. False when unreadable.
bool readAssignments(const std::filesystem::path& path, QProcessEnvironment& into) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QString text = QString::fromUtf8(line).trimmed();
    const qsizetype equals = text.indexOf('=');
    if (text.startsWith('#') || equals < 1) continue;
    QString value = text.sliced(equals + 1).trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.sliced(1, value.size() - 2);
    }
    if (const QString name = text.first(equals).trimmed(); isLocaleVariable(name)) into.insert(name, value);
  }
  return true;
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

QProcessEnvironment localeSettings(const std::vector<std::vector<std::filesystem::path>>& groups) {
  QProcessEnvironment settings;
  for (const auto& group : groups) {
    for (const std::filesystem::path& path : group) {
      if (readAssignments(path, settings)) break;
    }
  }
  return settings;
}

QProcessEnvironment currentLocale(const QProcessEnvironment& session, const QProcessEnvironment& atLogin,
                                  const QProcessEnvironment& now) {
  if (now == atLogin) return session;
  QProcessEnvironment current = session;
  for (const QString& name : session.keys()) {
    if (isLocaleVariable(name)) current.remove(name);
  }
  current.insert(now);
  return current;
}

}  // namespace klv::platform
