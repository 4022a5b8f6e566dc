/*
 * Shows and removes notices through the session's notification server, and keeps a table from the
 * app's identifiers to the server's numbers. `post` and `remove` put a job in a queue; the call
 * that finds the queue empty works it off, and later calls just add to it. The table is read from
 * the record at construction and written back after each change, so it outlives the process.
 */
#include "platform/linux/desktop/bus_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QJsonDocument>
#include <QJsonObject>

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

BusNotifications::BusNotifications(fs::path record) : record_(std::move(record)) {
  const auto text = read_text_if_present(record_);
  // Stops both when reading fails and when there is no record yet.
  if (!text || !*text) return;
  const QJsonObject numbers = QJsonDocument::fromJson(QByteArray::fromStdString(**text)).object();
  for (auto entry = numbers.begin(); entry != numbers.end(); ++entry) {
    // Zero is no notice's number, and it is also what `toInteger` gives for a value that is not an
    // integer. Such entries are dropped.
    if (const qint64 number = entry.value().toInteger(); number > 0 && number <= UINT32_MAX)
      serverIds_.insert(entry.key(), static_cast<uint>(number));
  }
}

void BusNotifications::keep() const {
  QJsonObject numbers;
  for (auto entry = serverIds_.begin(); entry != serverIds_.end(); ++entry)
    numbers[entry.key()] = qint64{*entry};
  // Without the record, the next run shows its notices beside these rather than in their place: not worth a
  // word.
  if (make_private_folder(record_.parent_path()))
    (void)write_atomic(record_, QJsonDocument(numbers).toJson(QJsonDocument::Compact).toStdString());
}

void BusNotifications::post(const QString& identifier, const QString& title, const QString& body) {
  // An empty title marks a removal, so a notice needs a title to be shown.
  enqueue({identifier, title, body});
}

void BusNotifications::remove(const QString& identifier) { enqueue({identifier}); }

QCoro::Task<> BusNotifications::enqueue(Job job) {
  jobs_.push_back(std::move(job));
  // A job stays at the front until it is done, so more than one here means that another call is
  // already running the loop.
  if (jobs_.size() > 1) co_return;
  // `self` keeps the object alive while a job awaits the bus, so it must be owned by a
  // `shared_ptr`.
  for (const auto self = shared_from_this(); !jobs_.empty(); jobs_.pop_front()) {
    // The reference stays good across the waits, since adding at the end of a deque does not move
    // its elements.
    const Job& next = jobs_.front();
    if (!next.title.isEmpty()) {
      co_await show(next);
    } else if (const uint id = serverIds_.take(next.identifier)) {
      call("CloseNotification", {id});
      keep();
    }
  }
}

QCoro::Task<> BusNotifications::show(const Job& job) {
  // A title is always plain, but most servers read markup in a body, and names that people chose stand there.
  const QDBusMessage capabilities = co_await call("GetCapabilities");
  // A failed call gives up this job alone; the loop goes on with the next.
  if (capabilities.type() != QDBusMessage::ReplyMessage) co_return;
  const bool readsMarkup = capabilities.arguments().value(0).toStringList().contains("body-markup");

  constexpr int serversOwnTimeout = -1;
  // The second argument is the number of the notice to replace. An unknown identifier gives 0,
  // which asks for a new one.
  const QVariantList arguments{"Kalvoren",
                               serverIds_.value(job.identifier),
                               desktopEntry,
                               job.title,
                               readsMarkup ? job.body.toHtmlEscaped() : job.body,
                               QStringList(),
                               QVariantMap{{"desktop-entry", desktopEntry}},
                               serversOwnTimeout};
  const QDBusMessage reply = co_await call("Notify", arguments);
  if (reply.type() != QDBusMessage::ReplyMessage) co_return;
  // Later jobs for this identifier replace or close the notice by this number.
  serverIds_[job.identifier] = reply.arguments().value(0).toUInt();
  keep();
}

}  // namespace klv::platform
