#include "platform/linux/desktop/xdg_autostart.h"

#include "platform/linux/desktop/desktop_entry.h"

namespace klv::platform {

bool XdgAutostart::enabled() const {
  // Desktops switch an entry off in either of these ways, and leave the file.
  const auto entry = DesktopEntry::load(file_);
  return entry && entry->text("Hidden") != "true" && entry->text("X-GNOME-Autostart-enabled") != "false";
}

Result<> XdgAutostart::setEnabled(bool enabled) {
  std::error_code error;
  if (enabled) {
    fs::create_directories(file_.parent_path(), error);
  } else {
    fs::remove(file_, error);
  }
  if (error) return fail(error);
  if (!enabled) return {};
  return write_atomic(
      file_,
      fmt::format("[Desktop Entry]\nType=Application\nName=Kalvoren\nIcon=com.kalvoren.network\nExec={}\n",
                  DesktopEntry::quote(executable_.native())),
      0644);
}

}  // namespace klv::platform
