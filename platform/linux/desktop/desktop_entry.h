#pragma once

#include <QStringList>
#include <memory>
#include <optional>

#include "core/base/files.h"

struct _GKeyFile;  // NOLINT(*-reserved-identifier): GLib's own name for it

namespace klv::platform {

/// The main group of a ".desktop" file. A key that is missing reads as empty.
class DesktopEntry {
 public:
  static std::optional<DesktopEntry> load(const fs::path& file);

  /// One word for an "Exec" line.
  static std::string quote(std::string_view word);

  QString text(const char* key) const;
  /// In the user's language where the entry has that.
  QString localized(const char* key) const;

  /// The words of "Exec".
  QStringList command() const;

 private:
  std::shared_ptr<_GKeyFile> keys_;
};

}  // namespace klv::platform
