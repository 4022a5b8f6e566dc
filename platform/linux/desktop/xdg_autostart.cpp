#include "platform/linux/desktop/xdg_autostart.h"

#include "platform/linux/desktop/desktop_entry.h"

namespace klv::platform {

bool XdgAutostart::enabled() const {
  // Desktops switch an entry off in either of these ways, and leave the file.
  const auto entry = DesktopEntry::load(file_);
  return entry && entry->text("Hidden") != "true" && entry->text("X-GNOME-Autostart-enabled") != "false";
}

Result<> XdgAutostart::setEnabled(bool enabled) {
  if (!enabled) return remove_durably(file_);
  KLV_TRY(make_folder(file_.parent_path()));
  constexpr std::string_view entry =
      "[Desktop Entry]\nType=Application\nName=Kalvoren\nIcon=com.kalvoren.network\nExec={}\n";
  return write_atomic(file_, fmt::format(entry, DesktopEntry::quote(executable_.native())), 0644);
}

}  // namespace klv::platform
