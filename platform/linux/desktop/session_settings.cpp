/*
 * Gathers the desktop's time zone, locale and location switches into one RegionalSettings, and
 * changes or opens them through D-Bus, GSettings or the desktop's own settings program. The timer
 * changed_ ties the parts together: the constructor starts it once, PropertiesChanged signals
 * start it again, and when it fires, refresh asks GeoClue and then calls onRegionalChange. The
 * answer stays in geoClueLocates_, so regional can use it without asking GeoClue itself.
 */
#include "platform/linux/desktop/session_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>

#include <QCoro/QCoroDBusPendingCall>

#include "platform/linux/desktop/detached_program.h"
#include "platform/linux/desktop/glib_owners.h"
#include "platform/linux/desktop/session_locale.h"

namespace klv::platform {
namespace {

constexpr const char* properties = "org.freedesktop.DBus.Properties";
constexpr const char* timedate = "org.freedesktop.timedate1";
constexpr const char* timedatePath = "/org/freedesktop/timedate1";
constexpr const char* locale = "org.freedesktop.locale1";
constexpr const char* localePath = "/org/freedesktop/locale1";
constexpr const char* geoClue = "org.freedesktop.GeoClue2";
constexpr const char* geoCluePath = "/org/freedesktop/GeoClue2/Manager";

struct GnomeSwitch {
  const char* schema;
  const char* key;

  /// Null on another desktop, where the schema may be installed and yet mean nothing.
  GOwned<GSettings> settings() const {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr || !qgetenv("XDG_CURRENT_DESKTOP").contains("GNOME")) return nullptr;
    const GOwned<GSettingsSchema, g_settings_schema_unref> found(
        g_settings_schema_source_lookup(source, schema, true));
    // g_settings_new ends the program if the schema is not installed, and so does reading a key
    // that the schema lacks. Both are looked up first for that reason.
    return GOwned<GSettings>(found && g_settings_schema_has_key(found.get(), key) ? g_settings_new(schema)
                                                                                  : nullptr);
  }

  // Nothing means that the switch does not exist here, which differs from a switch that is off:
  // callers then choose their own fallback with value_or.
  std::optional<bool> isOn() const {
    const auto present = settings();
    return present ? std::optional<bool>(g_settings_get_boolean(present.get(), key)) : std::nullopt;
  }

  void turnOff() const {
    if (const auto present = settings()) g_settings_set_boolean(present.get(), key, false);
  }
};

constexpr GnomeSwitch automaticTimeZone{"org.gnome.desktop.datetime", "automatic-timezone"};
constexpr GnomeSwitch locationEnabled{"org.gnome.system.location", "enabled"};

// One row per desktop. A page is the argument that leads the program to that pane; null starts the
// program without one.
struct SettingsProgram {
  const char* desktop;
  const char* name;
  const char* regionPage;
  const char* locationPage;
};

constexpr SettingsProgram settingsPrograms[] = {
    {"GNOME", "gnome-control-center", "region", "location"},
    {"KDE", "systemsettings", "kcm_regionandlang", nullptr},
    {"Cinnamon", "cinnamon-settings", nullptr, "privacy"},
    {"XFCE", "xfce4-settings-manager", nullptr, nullptr},
    {"MATE", "mate-control-center", nullptr, nullptr},
    {"LXQt", "lxqt-config", nullptr, nullptr},
};

/// The settings program of this desktop, where one is installed.
const SettingsProgram* settingsProgram() {
  // The variable may hold a list such as "ubuntu:GNOME", so the name is searched for within it.
  // The first row that matches and whose program is installed wins.
  for (const SettingsProgram& program : settingsPrograms) {
    if (qgetenv("XDG_CURRENT_DESKTOP").contains(program.desktop) &&
        !QStandardPaths::findExecutable(program.name).isEmpty())
      return &program;
  }
  return nullptr;
}

/// Where localed keeps the machine's locale, and where the user's own lies over it.
QProcessEnvironment desktopLocale() {
  const std::filesystem::path config =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
  return localeSettings({{"/etc/locale.conf", "/etc/default/locale"}, {config / "locale.conf"}});
}

}  // namespace

SessionSettings::SessionSettings() : localeAtStart_(desktopLocale()) {
  changed_.setSingleShot(true);
  changed_.callOnTimeout([this] { refresh(); });
  // No interval is set, so this fires once the event loop turns, after the constructor has
  // returned.
  changed_.start();
  for (const auto& [service, path] :
       {std::pair(timedate, timedatePath), std::pair(locale, localePath), std::pair(geoClue, geoCluePath)}) {
    // The timer itself is the receiver, and its start() takes no arguments, so what the signal
    // says is dropped and refresh asks anew. Qt ends the connection when the timer is destroyed.
    QDBusConnection::systemBus().connect(service, path, properties, "PropertiesChanged", &changed_,
                                         SLOT(start()));
  }
}

QCoro::Task<> SessionSettings::refresh() {
  QDBusMessage question = QDBusMessage::createMethodCall(geoClue, geoCluePath, properties, "Get");
  question << "org.freedesktop.GeoClue2.Manager" << "AvailableAccuracyLevel";
  // The object may be destroyed while the coroutine waits. The timer is a member, so this pointer
  // turns null with it, and no member may be touched after the wait until that is checked.
  const QPointer alive = &changed_;
  const QDBusMessage reply = co_await QDBusConnection::systemBus().asyncCall(question);
  if (!alive) co_return;
  // An error reply carries no variant, and the conversions then yield 0, which counts as no
  // location.
  geoClueLocates_ = reply.arguments().value(0).value<QDBusVariant>().variant().toUInt() > 0;
  if (onRegionalChange) onRegionalChange();
}

RegionalSettings SessionSettings::regional() const {
  const QProcessEnvironment environment =
      currentLocale(QProcessEnvironment::systemEnvironment(), localeAtStart_, desktopLocale());
  // On GNOME its location switch decides, even when it is off. Elsewhere the last answer that
  // refresh got stands in, which is false until the first reply.
  return {
      .timeZone = QTimeZone::systemTimeZoneId(),
      .autoTimeZone = automaticTimeZone.isOn().value_or(false),
      .locale = formatLocale(environment),
      .languages = preferredLanguages(environment),
      .locationServices = locationEnabled.isOn().value_or(geoClueLocates_),
  };
}

QCoro::Task<Result<>> SessionSettings::setTimeZone(QString zone) {
  QDBusMessage request = QDBusMessage::createMethodCall(timedate, timedatePath, timedate, "SetTimezone");
  request << zone << true;
  // Lets the service ask the user for a password. The `true` in the request's arguments asks for
  // the same at the level of timedate1.
  request.setInteractiveAuthorizationAllowed(true);
  // The default limit of a D-Bus call is a matter of seconds and would expire while the prompt is
  // still open.
  constexpr int asLongAsTheUserTakes = std::numeric_limits<int>::max();
  // Nothing below uses a member, so unlike refresh this needs no check that the object still
  // lives.
  const QDBusMessage reply = co_await QDBusConnection::systemBus().asyncCall(request, asLongAsTheUserTakes);

  // This is all that the service says of a prompt that the user has closed.
  if (reply.errorName() == "org.freedesktop.DBus.Error.AccessDenied") {
    co_return fail(std::make_error_code(std::errc::operation_canceled));
  }
  if (reply.type() != QDBusMessage::ReplyMessage) co_return fail("{}", reply.errorMessage().toStdString());
  // Left on, GNOME's switch could replace the zone that was just chosen. It comes after the
  // checks, so that a cancelled or failed request leaves it as it was.
  automaticTimeZone.turnOff();
  co_return Result<>();
}

// The pane makes no difference: a program that has no page for it can still be opened at its
// start.
bool SessionSettings::canOpen(SettingsPane) const { return settingsProgram() != nullptr; }

void SessionSettings::open(SettingsPane pane) {
  if (const SettingsProgram* program = settingsProgram()) {
    // On KDE the location page is null, for example, so systemsettings starts without an argument.
    const char* page = pane == SettingsPane::languageAndRegion ? program->regionPage : program->locationPage;
    startDetached(program->name, page ? QStringList{page} : QStringList());
  }
}

void SessionSettings::openUrl(const QString& url) { startDetached("xdg-open", {url}); }

}  // namespace klv::platform
