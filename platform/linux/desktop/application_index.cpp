/*
 * Reads the menu entries of the given folders once, in the constructor, and files each shown
 * application under the keys by which its processes can be recognized: a unit prefix, a program or
 * script, or a private folder. `of` then tries these on a process, the unit first, then the
 * executable, then the script that an interpreter was handed. Both sides go through `scriptIn`, so
 * an entry's command and a running command line lead to the same key. The maps are filled with
 * `emplace`, which keeps the first claim, so the order in which entries are added decides who owns
 * a shared program.
 */
#include "platform/linux/desktop/application_index.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include "platform/linux/desktop/desktop_entry.h"

namespace klv::platform {
namespace {

bool matches(const QRegularExpression& pattern, const fs::path& path) {
  return pattern.match(QString::fromStdString(path)).hasMatch();
}

/// Runs whatever it is given.
bool isInterpreter(const fs::path& program) {
  // The digits and dots at the end let versioned names such as python3.11 match too.
  static const QRegularExpression names(
      "^((ba|da|z|k|fi)?sh|python|perl|ruby|lua|php|tclsh|wish|node(js)?|gjs(-console)?|java|mono(-sgen)?|"
      "dotnet|"
      "electron|wine(-preloader)?|env|flatpak|snap|pkexec|sudo|gio|gapplication|xdg-open|exo-open)[0-9.]*$");
  return matches(names, program.filename());
}

/// /opt/NAME or /usr/lib/NAME, unless many programs share it.
bool isPrivateFolder(const fs::path& folder) {
  static const QRegularExpression own("^(/opt|/usr(/local)?/(lib|lib64|libexec|share))/[^/]+");
  // Tested against the last part of the path: /opt/NAME passes, but /opt/NAME/bin and
  // /usr/lib/python3 do not.
  static const QRegularExpression shared("/([^/]*-linux-[^/]*|bin|sbin|libexec|systemd|jvm|python[0-9.]*)$");
  return matches(own, folder) && !matches(shared, folder);
}

/// The real file behind a path, or behind a name on the search path. Empty when there is none.
fs::path resolve(const QString& program) {
  // With an error code, `canonical` returns an empty path instead of throwing, also for a name
  // that was not found.
  std::error_code missing;
  const QString path = program.startsWith('/') ? program : QStandardPaths::findExecutable(program);
  return fs::canonical(path.toStdString(), missing);
}

/// The first word after the program that is no option, if that names a file.
fs::path scriptIn(const QStringList& command) {
  // The first such word decides. `sh -e /x/notes.sh` gives the script, while `sh -c true` gives
  // nothing, since `true` is not an absolute path.
  for (const QString& word : command.mid(1)) {
    if (!word.startsWith('-')) return word.startsWith('/') ? resolve(word) : fs::path();
  }
  return {};
}

fs::path programOf(QStringList command) {
  // Strips what stands before the real program: `env LANG=C mail` loses two words and leaves
  // `mail`.
  static const QRegularExpression environment(R"(^((/usr/bin/)?env$|\w+=))");
  while (!command.empty() && environment.match(command.first()).hasMatch()) command.removeFirst();
  if (command.empty()) return {};
  const fs::path program = resolve(command.first());
  return isInterpreter(program) ? scriptIn(command) : program;
}

bool isShown(const DesktopEntry& entry) {
  return entry.text("Type") == "Application" && entry.text("Hidden") != "true" &&
         entry.text("NoDisplay") != "true";
}

}  // namespace

ApplicationIndex::ApplicationIndex(const QStringList& folders) {
  QSet<QString> identifiers;
  for (const QString& folder : folders) {
    QStringList files;
    for (QDirIterator it(folder, {"*.desktop"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
      files << it.next();
    }
    // Where several entries start one program, the shortest name is its main one, and the first claim holds.
    std::ranges::sort(files, {}, [](const QString& file) { return std::pair(file.size(), file); });

    for (const QString& file : files) {
      // The path below the folder with dashes for slashes, so kde/mail.desktop becomes kde-mail.
      const QString identifier =
          QDir(folder).relativeFilePath(file).chopped(strlen(".desktop")).replace('/', '-');
      if (identifiers.contains(identifier)) continue;
      // Noted before the entry is loaded or judged, so that a hidden or unreadable one still masks
      // its namesake in a later folder.
      identifiers << identifier;
      const auto entry = DesktopEntry::load(file.toStdString());
      if (entry && isShown(*entry))
        add({file, identifier, entry->localized("Name"), entry->text("Icon")}, *entry);
    }
  }
}

void ApplicationIndex::add(const Application& application, const DesktopEntry& entry) {
  byEntry_.emplace(application.path, application);
  if (QString id = entry.text("X-Flatpak"); !id.isEmpty()) {
    // Systemd writes a dash inside a name as \x2d. The plain dash at the end closes the id, so
    // that org.example.Chat does not also claim the units of org.example.Chatter.
    byUnitPrefix_.emplace("app-flatpak-" + id.replace("-", R"(\x2d)").toStdString() + "-", application);
  } else if (const QString snap = entry.text("X-SnapInstanceName"); !snap.isEmpty()) {
    byUnitPrefix_.emplace("snap." + snap.toStdString() + ".", application);
  } else if (const fs::path program = programOf(entry.command()); !program.empty()) {
    byPath_.emplace(program, application);
    // What stands in /usr/bin is often a script that starts the real program in a folder of the same name.
    const fs::path name = program.filename();
    for (const fs::path& folder :
         {program.parent_path(), "/usr/lib" / name, "/usr/lib64" / name, "/opt" / name}) {
      // For /usr/bin/browser the parent is shared and drops out, but /usr/lib/browser is claimed.
      // The folder need not exist.
      if (isPrivateFolder(folder)) byPath_.emplace(folder, application);
    }
  }
}

std::optional<Application> ApplicationIndex::at(const QString& path) const {
  const auto found = byEntry_.find(path);
  return found == byEntry_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<Application> ApplicationIndex::of(const ProcessImage& image) const {
  for (const auto& [prefix, application] : byUnitPrefix_) {
    if (image.unit.starts_with(prefix)) return application;
  }
  // An interpreter that lies in an application's own folder belongs to that application. One
  // without an owner goes on to its script, and any other program ends here, so a script's path
  // among the arguments of curl counts for nothing.
  if (auto application = owning(image.executable); application || !isInterpreter(image.executable))
    return application;

  QStringList command;
  for (const std::string& argument : image.arguments) command << QString::fromStdString(argument);
  return owning(scriptIn(command));
}

std::optional<Application> ApplicationIndex::owning(const fs::path& program) const {
  // Climbs from the program to the root, so an exact match comes before a folder and a deeper
  // folder before a higher one. An empty path skips the loop.
  for (fs::path path = program; path.has_relative_path(); path = path.parent_path()) {
    if (const auto found = byPath_.find(path); found != byPath_.end()) return found->second;
  }
  return std::nullopt;
}

}  // namespace klv::platform
