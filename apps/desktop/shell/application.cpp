/*
 * Assembles the app from its models, windows and tray, and handles what the launcher asks of it.
 * The models are shared with the views through one `Environment`. Command-line words reach `obey`
 * from both `launch` and `reopen`, and become a VPN request or a link for the router. A VPN
 * request may wait briefly for the tunnel to be ready before it is carried out or refused.
 */
#include "apps/desktop/shell/application.h"

#include <QApplication>

#include "apps/desktop/model/tunnel/login_item.h"
#include "apps/desktop/pages/common/status_text.h"
#include "apps/desktop/pages/settings/settings_tabs.h"
#include "apps/desktop/shell/main_window.h"
#include "platform/desktop/notification_center.h"

namespace klv::app {
namespace {

/// A later refusal takes the place of an earlier one.
const QString switchNotice = QStringLiteral("vpn.switch");

}  // namespace

Application::Application(const platform::Desktop& desktop, Clock& clock)
    : tunnel_(desktop, clock),
      forwarder_(desktop, clock, tunnel_),
      activity_(desktop, clock),
      hub_(NetworkServices{.desktop = desktop,
                           .clock = clock,
                           .tunnel = tunnel_,
                           .serveNames = std::bind_front(&NameForwarder::update, &forwarder_)}),
      router_(hub_),
      env_(environment(desktop, clock)),
      mainWindow_(app::mainWindow(env_, router_),
                  {.title = tr("Kalvoren"), .width = 880, .height = 640, .minimum = {820, 600}}),
      settingsWindow_(app::settingsWindow(env_, settingsTab_),
                      {.title = tr("Settings"), .width = settingsWidth}),
      tray_(env_, router_) {
  // The app goes on in the tray when its windows are closed, so closing the last one must not quit
  // it.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(windowIcon());
  LoginItem(desktop).setUpOnce();

  addShortcuts(mainWindow_);
  addShortcuts(settingsWindow_);
  mainWindow_.addShortcut("Alt+Left", [this] { router_.back(); });
  windowRequests_ = router_.openMainWindow.listen([this] { mainWindow_.open(); });
  bypassRequests_ = tunnel_.openBypassPage.listen([this] {
    // The tab is chosen before the window opens, so the user lands on the bypass settings at once.
    settingsTab_.set(SettingsTab::apps);
    settingsWindow_.open();
  });
}

// The window callbacks capture `this` and reach for the windows only when called, which lets the
// environment be made before the windows that need it. `relaunch` just ends the event loop with
// `relaunchStatus`. The code that called `exec` has to act on that value, while a plain quit gives
// 0.
Environment Application::environment(const platform::Desktop& desktop, Clock& clock) {
  return {
      .desktop = desktop,
      .clock = clock,
      .tunnel = tunnel_,
      .hub = hub_,
      .forwarder = forwarder_,
      .activity = activity_,
      .openMainWindow = [this] { mainWindow_.open(); },
      .openSettings = [this] { settingsWindow_.open(); },
      .relaunch = [] { QApplication::exit(relaunchStatus); },
      .quit = [] { QApplication::exit(); },
  };
}

void Application::addShortcuts(Window& window) {
  window.addShortcut("Ctrl+T", [this] {
    // A shortcut has no disabled state as the toolbar's switch has, so the same condition is
    // checked here.
    if (canSwitch(tunnel_)) tunnel_.toggle();
  });
  window.addShortcut("Ctrl+O", [this] { router_.open(WindowSection::status); });
  window.addShortcut("Ctrl+,", env_.openSettings);
  window.addShortcut("Ctrl+Q", env_.quit);
}

void Application::launch(const QStringList& arguments) {
  // Arguments are obeyed first, since a link may already open the window, and then the first-run
  // check below isn't needed.
  obey(arguments);
  // Without a tray, nothing else would show that the app runs.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) mainWindow_.open();
  if (mainWindow_.isOpen()) return;
  // The delay leaves time for the extension's state to arrive. A state that is still unknown
  // doesn't count as unfinished, but a missing summary does. The window is checked again because
  // the user may have opened it meanwhile.
  firstRun_ = env_.clock.after(1500ms, [this] {
    const bool unfinished =
        tunnel_.extensionState.value() == ExtensionState::notInstalled || !tunnel_.summary.value();
    if (unfinished && !mainWindow_.isOpen()) router_.open(WindowSection::status);
  });
}

void Application::reopen(const QStringList& arguments) {
  // A start with nothing to do is the user opening the app again; one with words that are not ours (a web
  // link handed to every handler, say) asks for nothing.
  if (arguments.isEmpty()) {
    mainWindow_.open();
  } else {
    obey(arguments);
  }
}

// An option counts only as the first argument, and the rest are then ignored. Otherwise the first
// app link is opened, and if there is none nothing happens.
void Application::obey(const QStringList& arguments) {
  // These two are the launcher's actions. They are no links, or any web page could turn the VPN off.
  if (const QString option = arguments.value(0); option == "--turn-on" || option == "--turn-off") {
    turnVPN(option == "--turn-on");
    return;
  }
  const auto link = std::ranges::find_if(arguments, isAppLink);
  if (link != arguments.end()) router_.openLink(*link);
}

// Waits up to two seconds for the switch to become possible, because right after a start the
// tunnel's state may not be known yet. Turning off is possible in a lockout too, when `isOn` may
// be false but the internet is still held back.
void Application::turnVPN(bool on) {
  const Condition possible = [this, on] {
    return on ? canSwitch(tunnel_) : tunnel_.isOn() || isLockedOut(tunnel_);
  };
  // Both callbacks outlive this call, so they share the flag through a pointer. Each request has
  // its own flag, and a newer request takes over `wish_` and `wishExpiry_`.
  const auto done = std::make_shared<bool>(false);
  wish_ = watch(possible, [this, on, done](bool now) {
    // The order matters: while `now` is false the flag stays untouched and the wait goes on. The
    // first true sets it, so later changes of state can't switch the VPN again.
    if (!now || std::exchange(*done, true)) return;
    if (!on) {
      tunnel_.disconnect();
    } else if (!tunnel_.isOn()) {
      // If the VPN is already on, the wish counts as fulfilled, and no refusal follows.
      tunnel_.connect();
    }
  });
  wishExpiry_ = env_.clock.after(2s, [this, on, done] {
    // Dropping the watch ends the wish. A tunnel that becomes ready after three seconds isn't
    // switched once the user has been told no.
    wish_.reset();
    if (!*done) refuseTurning(on);
  });
}

void Application::refuseTurning(bool on) {
  platform::NotificationCenter& notifications = *env_.desktop.notifications;
  if (!on)
    return notifications.post(switchNotice, tr("The VPN is already off"),
                              tr("There is nothing to turn off."));

  QString reason;
  // The reasons go from passing to lasting. While the tunnel is turning off, waiting is enough, so
  // that comes first, and below it is also the one case in which the window isn't opened. The
  // other two send the user to the status page, where the missing steps are.
  if (tunnel_.status.value() == TunnelStatus::disconnecting) {
    reason = tr("The VPN is still turning off. Try again in a moment.");
  } else if (tunnel_.extensionState.value() != ExtensionState::active) {
    reason = tr("Allow the system permission first: the window shows how.");
  } else {
    reason = tr("Finish setting up first: the window shows what is left.");
  }
  notifications.post(switchNotice, tr("Kalvoren can't turn the VPN on"), reason);
  if (tunnel_.status.value() != TunnelStatus::disconnecting) router_.open(WindowSection::status);
}

}  // namespace klv::app
