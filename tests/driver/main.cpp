// The app's real model on the session's real services, with no windows, for the end-to-end tests to steer.

#include "apps/desktop/model/network/network_hub.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "platform/linux/desktop/linux_desktop.h"
#include "tests/driver/commands.h"
#include "tests/driver/skipping_clock.h"

int main(int argc, char** argv) {
  using namespace klv;
  const QCoreApplication application(argc, argv);
  const platform::Desktop desktop = platform::linuxDesktop();
  testing::SkippingClock clock;
  app::TunnelController tunnel(desktop, clock);
  app::NetworkHub hub({desktop, clock, tunnel});

  testing::Driver driver;
  testing::addDesktopCommands(driver, desktop, clock);
  testing::addTunnelCommands(driver, tunnel);
  testing::addNetworkCommands(driver, hub);
  return QCoreApplication::exec();
}
