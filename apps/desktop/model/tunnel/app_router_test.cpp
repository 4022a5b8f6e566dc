/*
 * Runs the router on a scripted system and a hand-moved clock, so that each test decides who sends
 * what and when a batch window ends. `start` builds the router, `send` delivers senders from
 * another thread, and the reports are gathered in the order they arrive. `settle` follows each
 * step whose queued work must be done before the test goes on.
 */
#include "apps/desktop/model/tunnel/app_router.h"

#include <gtest/gtest.h>

#include "apps/desktop/model/tunnel/testing/scripted_system.h"
#include "apps/desktop/support/testing/manual_clock.h"
#include "apps/desktop/support/testing/qt.h"

namespace klv::app {
namespace {

using platform::ProcessId;
using platform::RawConnection;

class Learning : public ::testing::Test {
 protected:
  Learning() {
    desktop.sockets = system;
    desktop.applications = system;
    system->processes = {{mail, "/apps/mail"}, {chat, "/apps/chat"}, {editor, "/apps/editor"}};
  }

  void start(QSet<QString> paths) {
    router.emplace(
        desktop, clock, std::move(paths),
        [this](const QString& app, const QStringList& addresses) { reports.emplace_back(app, addresses); });
    testing::settle();
  }

  /// As a watch's thread tells of them.
  void send(std::vector<std::pair<ProcessId, QString>> senders) {
    std::vector<RawConnection> connections;
    for (const auto& [process, remote] : senders)
      connections.push_back({.process = process, .remote = remote});
    // Called off the main thread, as a real watch would, but joined at once so that the call has
    // returned before `settle`.
    std::jthread([&] { system->senders(std::move(connections)); }).join();
    testing::settle();
  }

  const ProcessId mail{10, 1}, chat{11, 1}, editor{12, 1};
  std::shared_ptr<testing::ScriptedSystem> system = std::make_shared<testing::ScriptedSystem>();
  platform::Desktop desktop = platform::detachedDesktop();
  testing::ManualClock clock;
  std::vector<std::pair<QString, QStringList>> reports;
  std::optional<AppRouter> router;
};

TEST_F(Learning, WhatIsSentWithinAWindowIsReportedOnceForEachApplication) {
  start({"/apps/mail", "/apps/chat"});
  // The private address and the unwatched editor must both leave no trace.
  send({{mail, "203.0.113.7"}, {mail, "192.168.1.10"}, {editor, "198.51.100.3"}});
  send({{mail, "203.0.113.7"}, {mail, "198.51.100.9"}, {chat, "fd00::1"}, {chat, "2a0e:80:1::9"}});
  EXPECT_TRUE(reports.empty());

  clock.advance(AppRouter::batchWindow);
  testing::settle();
  using Reports = decltype(reports);
  // Chat comes first because a batch is a map ordered by path.
  EXPECT_EQ(reports,
            (Reports{{"/apps/chat", {"2a0e:80:1::9"}}, {"/apps/mail", {"203.0.113.7", "198.51.100.9"}}}));

  // Sending again shows that a flush leaves the router able to open another window.
  reports.clear();
  send({{mail, "203.0.113.8"}});
  clock.advance(AppRouter::batchWindow);
  testing::settle();
  EXPECT_EQ(reports, (Reports{{"/apps/mail", {"203.0.113.8"}}}));
}

TEST_F(Learning, ConnectedSocketsAreStillFoundWhereSendersCannotBeHeard) {
  system->connections = {{.key = "1", .process = mail, .remote = "203.0.113.7"}};
  start({"/apps/mail"});
  // The poll made by the constructor finds the socket, so the batch window is the only wait
  // needed.
  clock.advance(AppRouter::batchWindow);
  testing::settle();
  EXPECT_EQ(reports, (decltype(reports){{"/apps/mail", {"203.0.113.7"}}}));
}

TEST_F(Learning, WhatWasHeardIsDroppedWithTheLearner) {
  start({"/apps/mail"});
  std::jthread([&] { system->senders({{.process = mail, .remote = "203.0.113.7"}}); }).join();
  // Without a `settle` before this, the batch is still queued when the router goes.
  router.reset();
  clock.advance(AppRouter::batchWindow);
  testing::settle();
  EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace klv::app
