// The whole app on the session's real services, with its windows off screen, for the end-to-end tests to
// work.

#include <QApplication>

#include "apps/desktop/language/language.h"
#include "apps/desktop/pages/settings/app_language.h"
#include "platform/linux/desktop/linux_desktop.h"
#include "tests/driver/commands.h"
#include "tests/driver/skipping_clock.h"
#include "tests/window_driver/window_commands.h"

int main(int argc, char** argv) {
  using namespace klv;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QApplication qt(argc, argv);
  const platform::Desktop desktop = platform::linuxDesktop();
  // As the app does, so that even English counts take their forms.
  app::installLanguage(app::wantedLanguages(*desktop.preferences));
  testing::SkippingClock clock;
  app::Application application(desktop, clock);

  testing::Driver driver;
  testing::addDesktopCommands(driver, desktop, clock);
  testing::addTunnelCommands(driver, application.tunnel());
  testing::addWindowCommands(driver, application);
  return QApplication::exec();
}
