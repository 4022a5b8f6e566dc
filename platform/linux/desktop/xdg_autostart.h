#pragma once

#include "core/base/files.h"
#include "platform/desktop/autostart.h"

namespace klv::platform {

/// A desktop entry in the user's autostart folder.
class XdgAutostart : public Autostart {
 public:
  XdgAutostart(const fs::path& folder, fs::path executable)
      : file_(folder / "com.kalvoren.network.desktop"), executable_(std::move(executable)) {}

  bool enabled() const override;
  Result<> setEnabled(bool enabled) override;

 private:
  fs::path file_;
  fs::path executable_;
};

}  // namespace klv::platform
