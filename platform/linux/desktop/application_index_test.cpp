/*
 * Writes menu entries and programs into a temporary folder and checks which application a process
 * is assigned to. The first test gives `ApplicationIndex` made-up process images; the second asks
 * `DesktopApplications` about the test's own process, before and after an entry for it appears.
 * Neither starts a program, so the files that stand for programs can be empty.
 */
#include "platform/linux/desktop/application_index.h"

#include "apps/desktop/support/strings.h"
#include "apps/desktop/support/testing/qt.h"
#include "core/base/testing/temp_folder.h"
#include "platform/linux/desktop/desktop_applications.h"

namespace klv::platform {
namespace {

using testing::must;

class Menus : public ::testing::Test {
 protected:
  void add(const fs::path& file, std::string_view name, std::string_view lines) {
    fs::create_directories((root / file).parent_path());
    must(write_atomic(root / file,
                      fmt::format("[Desktop Entry]\nType=Application\nName={}\n{}\n", name, lines)));
  }
  fs::path program(const char* name) {
    must(write_atomic(root / name, "", 0755));
    return root / name;
  }
  // The user's folder comes first, which lets its entries mask those of the system.
  QStringList folders() const { return {qstr((root / "user").native()), qstr((root / "system").native())}; }

  testing::TempFolder root;
};

TEST_F(Menus, MatchProgramsToTheirApplications) {
  // The entry names the link, but a process shows the real file behind it, so the two meet only if
  // the index resolves links.
  fs::create_symlink(program("real mail"), root / "mail");
  add("system/mail.desktop", "Mail", fmt::format("Exec=env LANG=C \"{}\" %u", root / "mail"));
  // Starts the same program as mail.desktop, whose shorter name must win.
  add("system/mail-compose.desktop", "Compose", fmt::format("Exec={} --compose", root / "mail"));
  add("system/notes.desktop", "Notes", fmt::format("Exec=sh -e {}", program("notes.sh")));
  // Has no script to own, and must not claim the shell itself: the case of `sh -c true` below
  // expects no application.
  add("system/shell.desktop", "Shell", "Exec=sh -c 'true'");
  add("system/browser.desktop", "Browser", fmt::format("Exec={}", program("browser")));
  add("system/chat.desktop", "Chat", "Exec=flatpak run org.example.Chat\nX-Flatpak=org.example.Chat");
  add("system/agent.desktop", "Agent", fmt::format("Exec={}\nNoDisplay=true", program("agent")));
  add("system/removed.desktop", "Removed", fmt::format("Exec={}", program("removed")));
  // Masks the system's entry of the same name, so its program belongs to nobody.
  add("user/removed.desktop", "Removed", "Hidden=true");

  // /bin/sh is often a link, and an image carries the real file.
  const fs::path shell = fs::canonical("/bin/sh");
  const std::pair<ProcessImage, const char*> cases[] = {
      {{root / "real mail"}, "Mail"},
      {{shell, {"sh", root / "notes.sh"}}, "Notes"},
      {{"/usr/lib/browser/helpers/network"}, "Browser"},
      {{"/app/bin/chat", {}, "app-flatpak-org.example.Chat-4711.scope"}, "Chat"},
      {{shell, {"sh", "-c", "true"}}, ""},
      {{"/usr/bin/curl", {"curl", root / "notes.sh"}}, ""},
      {{root / "beside the mail"}, ""},
      {{root / "agent"}, ""},
      {{root / "removed"}, ""},
  };
  const ApplicationIndex index(folders());
  // An empty name in the table stands for no application.
  for (const auto& [image, name] : cases)
    EXPECT_EQ(index.of(image).value_or(Application()).name, name) << image.executable;
}

TEST_F(Menus, DoNotLendAnApplicationToTheHeirOfItsPid) {
  DesktopApplications applications(folders());
  const ProcessId self = findProcess(getpid())->id;
  EXPECT_EQ(applications.of(self), std::nullopt);

  // Creates the user's folder as well, which changes the recorded folder times and so makes the
  // next query build a new index.
  add("user/test.desktop", "Test", fmt::format("Exec={}", fs::read_symlink("/proc/self/exe")));
  EXPECT_EQ(applications.of(self).value().identifier, "test");
  // The same pid with another start time means another process, which must not inherit the answer.
  EXPECT_EQ(applications.of({self.pid, self.startTime - 1}), std::nullopt);
}

}  // namespace
}  // namespace klv::platform
