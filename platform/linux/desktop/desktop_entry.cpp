/*
 * Reads ".desktop" files through GLib's key-file parser, and quotes words for "Exec" lines so that
 * reading the line back gives the same words.
 */
#include "platform/linux/desktop/desktop_entry.h"

#include "platform/linux/desktop/glib_owners.h"

namespace klv::platform {
namespace {

constexpr const char* group = G_KEY_FILE_DESKTOP_GROUP;

// GLib returns null for a missing key, which becomes an empty string here. The text is copied
// before its owner frees it.
QString adopt(char* text) { return QString::fromUtf8(GOwned<char, g_free>(text).get()); }

}  // namespace

std::optional<DesktopEntry> DesktopEntry::load(const fs::path& file) {
  DesktopEntry entry;
  entry.keys_.reset(g_key_file_new(), g_key_file_unref);
  if (!g_key_file_load_from_file(entry.keys_.get(), file.c_str(), G_KEY_FILE_NONE, nullptr))
    return std::nullopt;
  return entry;
}

std::string DesktopEntry::quote(std::string_view word) {
  // The line is unescaped twice: as a value of the file, and then as a command.
  std::string quoted = "\"";
  for (const char c : word) {
    switch (c) {
      case '"':
      case '`':
      // A `$` is written as `\\$`: reading the value leaves `\$`, and splitting the command leaves
      // `$`. A backslash needs four for the same reason.
      case '$': quoted += {'\\', '\\', c}; break;
      case '\\': quoted += R"(\\\\)"; break;
      case '\n': quoted += R"(\n)"; break;
      // A lone percent sign would start a field code, so it is doubled here and halved again in
      // command().
      case '%': quoted += "%%"; break;
      default: quoted += c;
    }
  }
  return quoted + '"';
}

QString DesktopEntry::text(const char* key) const {
  return adopt(g_key_file_get_string(keys_.get(), group, key, nullptr));
}

QString DesktopEntry::localized(const char* key) const {
  return adopt(g_key_file_get_locale_string(keys_.get(), group, key, nullptr, nullptr));
}

QStringList DesktopEntry::command() const {
  char** parsed = nullptr;
  // An "Exec" that is missing, empty or has unbalanced quotes fails to parse and gives no words.
  if (!g_shell_parse_argv(qUtf8Printable(text("Exec")), nullptr, &parsed, nullptr)) return {};
  // The owner takes the start of the array before the loop moves `parsed` along it.
  const GOwned<char*, g_strfreev> owner(parsed);
  QStringList words;
  for (; *parsed != nullptr; ++parsed) words << QString::fromUtf8(*parsed).replace("%%", "%");
  return words;
}

}  // namespace klv::platform
