/*
 * Ties requests to the desktop's keychain, clock, notifications and sockets. The handlers pass the
 * request's fields to a service and leave it to Driver to turn what they return into an answer;
 * sampling the sockets is a task, answered once it ends. The listening socket is the one thing
 * kept here between requests.
 */
#include "apps/desktop/model/tunnel/net_stats_session.h"
#include "apps/desktop/model/tunnel/notifier.h"
#include "apps/desktop/support/testing/manual_clock.h"
#include "platform/desktop/keychain.h"
#include "platform/desktop/tunnel_sockets.h"
#include "tests/driver/commands.h"

namespace klv::testing {
namespace {

using Request = const QJsonValue&;

void addKeychainCommands(Driver& driver, platform::Keychain& keychain) {
  driver.on("keychain.available", [&](Request) { return keychain.available.value(); });
  // The return type is spelled out because a failure and the final QJsonValue are different types.
  // An account with no value answers null, not an error.
  driver.on("keychain.get", [&](Request r) -> Driver::Answer {
    return jsonOrNull(KLV_TRY(keychain.get(r["account"].toString())));
  });
  driver.on("keychain.set",
            [&](Request r) { return keychain.set(r["account"].toString(), r["secret"].toString()); });
  driver.on("keychain.remove", [&](Request r) { return keychain.remove(r["account"].toString()); });
}

QCoro::Task<Result<QJsonArray>> sampleSockets(const platform::Desktop& desktop) {
  const auto connections = KLV_CO_TRY(co_await app::NetStatsSession(desktop.sockets).sample());
  co_return jsonList(connections, [&](const app::RawConnection& socket) {
    return QJsonObject{
        {"process", socket.processName},
        {"app", jsonOrNull(desktop.applications->of(socket.process), &platform::Application::path)},
        {"carrier", socket.isCarrier},
        {"proto", socket.proto},
        {"remote", socket.remote},
        {"port", socket.port},
        {"interface", socket.interface},
        {"in", static_cast<qint64>(socket.bytesIn)},
        {"out", static_cast<qint64>(socket.bytesOut)},
    };
  });
}

}  // namespace

void addDesktopCommands(Driver& driver, const platform::Desktop& desktop, ManualClock& clock) {
  addKeychainCommands(driver, *desktop.keychain);
  // toInt gives 0 for a missing or fractional number, so 90 skips a minute and a half and 1.5
  // skips nothing.
  driver.on("clock.skip", [&](Request r) { clock.advance(std::chrono::seconds(r["seconds"].toInt())); });
  driver.on("notify", [&](Request r) {
    app::Notifier(desktop).post(r["identifier"].toString(), r["title"].toString(), r["body"].toString());
  });
  driver.on("sockets.sample", [&](Request) { return sampleSockets(desktop); });
  // The shared pointer keeps the handler copyable, as std::function requires, and lets its const
  // call operator replace the descriptor. The socket stays held after the answer, until a later
  // listen succeeds and takes its place.
  driver.on("sockets.listen", [&, held = std::make_shared<UniqueFd>()](Request r) -> Result<> {
    *held = KLV_TRY(desktop.tunnelSockets->listen(r["port"].toInt()));
    return {};
  });
}

}  // namespace klv::testing
