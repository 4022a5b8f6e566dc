/*
 * Asks the desktop's settings portal over D-Bus for the preferred colour scheme and falls back on
 * the lightness of the theme's window colour. The constructor asks once and blocks briefly; later
 * questions run through `changed_` and are answered on the event loop, which updates `isDark`.
 */
#include "platform/linux/session/color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace klv::platform {
namespace {

constexpr const char* portal = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settings = "org.freedesktop.portal.Settings";

QDBusMessage question() {
  return QDBusMessage::createMethodCall(portal, portalPath, settings, "Read")
         << "org.freedesktop.appearance" << "color-scheme";
}

// 1 gives true and 2 gives false; 0, an error or an empty reply gives `otherwise`.
bool wantsDark(const QDBusMessage& reply, bool otherwise) {
  constexpr uint preferDark = 1;
  constexpr uint preferLight = 2;
  QVariant value = reply.arguments().value(0);
  // The answer may be wrapped in more than one variant, so all layers come off.
  while (value.metaType() == QMetaType::fromType<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  return value.toUInt() == preferDark || (value.toUInt() != preferLight && otherwise);
}

}  // namespace

ColorScheme::ColorScheme() {
  const bool themeIsDark = QGuiApplication::palette().window().color().lightness() < 128;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A running portal answers at once, which spares the first window a flash. One that must start is asked
  // again.
  const QDBusMessage first = bus.call(question(), QDBus::Block, 100);
  isDark = wantsDark(first, themeIsDark);

  changed_.setSingleShot(true);
  changed_.callOnTimeout([this, bus, themeIsDark] {
    // As a child of `changed_`, the watcher goes with it, so its callback cannot outlive this
    // object.
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(question()), &changed_);
    QObject::connect(call, &QDBusPendingCallWatcher::finished, [this, call, themeIsDark] {
      isDark = wantsDark(call->reply(), themeIsDark);
      call->deleteLater();
    });
  });
  // `start()` drops the signal's arguments, so a change of any setting leads to a new question.
  bus.connect(portal, portalPath, settings, "SettingChanged", &changed_, SLOT(start()));
  if (first.type() != QDBusMessage::ReplyMessage) changed_.start();
}

}  // namespace klv::platform
