#pragma once

#include <memory>

#include "core/base/files.h"
#include "platform/desktop/preferences.h"

namespace klv::platform {

/// One JSON object in a file that only the user can read.
class FilePreferences : public Preferences {
 public:
  /// A file that cannot be read or understood gives the defaults. It is set aside, as NAME.damaged, before
  /// anything takes its place.
  static std::unique_ptr<Preferences> open(const fs::path& file);

 private:
  FilePreferences(fs::path file, QJsonObject values, bool damaged)
      : Preferences(std::move(values)), file_(std::move(file)), damaged_(damaged) {}

  Result<> store(const QJsonObject& values) override;

  fs::path file_;
  bool damaged_;
};

}  // namespace klv::platform
