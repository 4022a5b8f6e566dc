#include "platform/linux/desktop/bus_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <QCoro/QCoroDBusPendingCall>

namespace klv::platform {
namespace {

constexpr const char* desktopEntry = "com.kalvoren.network";

QDBusPendingCall call(const QString& method, const QVariantList& arguments = {}) {
  constexpr const char* service = "org.freedesktop.Notifications";
  QDBusMessage message =
      QDBusMessage::createMethodCall(service, "/org/freedesktop/Notifications", service, method);
  message.setArguments(arguments);
  return QDBusConnection::sessionBus().asyncCall(message);
}

}  // namespace

void BusNotifications::post(const QString& identifier, const QString& title, const QString& body) {
  enqueue({identifier, title, body});
}

void BusNotifications::remove(const QString& identifier) { enqueue({identifier}); }

QCoro::Task<> BusNotifications::enqueue(Job job) {
  jobs_.push_back(std::move(job));
  if (jobs_.size() > 1) co_return;
  for (const auto self = shared_from_this(); !jobs_.empty(); jobs_.pop_front()) {
    const Job& next = jobs_.front();
    if (!next.title.isEmpty()) {
      co_await show(next);
    } else if (const uint id = serverIds_.take(next.identifier)) {
      call("CloseNotification", {id});
    }
  }
}

QCoro::Task<> BusNotifications::show(const Job& job) {
  // A title is always plain, but most servers read markup in a body, and names that people chose stand there.
  const QDBusMessage capabilities = co_await call("GetCapabilities");
  if (capabilities.type() != QDBusMessage::ReplyMessage) co_return;
  const bool readsMarkup = capabilities.arguments().value(0).toStringList().contains("body-markup");

  constexpr int serversOwnTimeout = -1;
  const QVariantList arguments{"Kalvoren",
                               serverIds_.value(job.identifier),
                               desktopEntry,
                               job.title,
                               readsMarkup ? job.body.toHtmlEscaped() : job.body,
                               QStringList(),
                               QVariantMap{{"desktop-entry", desktopEntry}},
                               serversOwnTimeout};
  const QDBusMessage reply = co_await call("Notify", arguments);
  if (reply.type() == QDBusMessage::ReplyMessage)
    serverIds_[job.identifier] = reply.arguments().value(0).toUInt();
}

}  // namespace klv::platform
