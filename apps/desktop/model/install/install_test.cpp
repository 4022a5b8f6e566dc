#include <QFileInfo>

#include "apps/desktop/model/install/ssh_config.h"
#include "apps/desktop/model/install/ssh_installer.h"
#include "apps/desktop/model/install/ssh_session.h"
#include "apps/desktop/support/clock.h"
#include "apps/desktop/support/testing/qt.h"

namespace klv::app {
namespace {

using testing::error_of;
using testing::must;

Result<ChildProcess::Outcome> finished(ChildProcess child) { return QCoro::waitFor(run(std::move(child))); }

TEST(ChildProcess, DrainsBothPipesAndEndsAChildThatOutlivesItsLimit) {
  const QByteArray much(1 << 20, 'x');
  const auto echoed = must(finished({"/bin/sh", {"-c", "tee /dev/stderr; exit 3"}, 60s, much}));
  EXPECT_EQ(echoed.status, 3);
  EXPECT_TRUE(echoed.out == much && echoed.err == much);

  EXPECT_EQ(must(finished({"/bin/sleep", {"600"}, 10ms})).status, 15);
  EXPECT_THAT(error_of(finished({"/no/ssh", {}, 60s})), ::testing::StartsWith("/no/ssh: "));
}

TEST(SSHTarget, RefusesWhatTheProgramsWouldReadAsSomethingElse) {
  for (const char* host :
       {"-oProxyCommand=touch", "a b", "a\n", "", "a,b", "10.0.0.0/8", "2001:db8::1", "[::1]"}) {
    EXPECT_FALSE(QCoro::waitFor(SSHInstaller::hostKey({host}))) << host;
    EXPECT_FALSE(SSHSession::open({host}, {})) << host;
  }
  for (const char* user : {"-F/tmp/config", "root ", "ro\x01ot", "", "a:b"})
    EXPECT_FALSE(SSHSession::open({"203.0.113.5", user}, {})) << user;
  EXPECT_TRUE(SSHSession::open({"node-1.example.org", "ann.lee@corp"}, {}));
}

TEST(SSHSession, KeepsItsFilesPrivateAndTakesThemAlong) {
  QString folder;
  {
    const SSHSession session =
        must(SSHSession::open({.host = "example.org", .password = "hunter2"}, {"the key"}));
    folder = QFileInfo(must(session.writeFile("obfs.conf", "H1 = 1"))).path();
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x77, 0);
    EXPECT_FALSE(session.options().join(' ').contains("hunter2"));
  }
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(SSHSession, ExplainsAFailureInOneSentence) {
  const std::pair<QString, QString> cases[] = {
      {"sudo: x\nPermission denied (publickey).", "SSH refused the login. Check the user, key or password."},
      {"sudo: a password is required",
       "sudo needs a password on this server; use root or allow passwordless sudo."},
      {" port 22: Connection refused\r\n", "Can't reach the server over SSH: port 22: Connection refused"},
      {"\n", "Command failed (exit 15)."},
      {"Error: no wg", "Error: no wg"},
      {QString("🇩🇪").repeated(500), QString("🇩🇪").repeated(400)},
  };
  for (const auto& [errors, sentence] : cases) EXPECT_EQ(explain(errors, 15), sentence);
}

TEST(SSHInstaller, SetUpCommandPassesEveryValueAsOneWordAndKeepsTheStatusInEveryShell) {
  const SSHInstaller::Options options{
      .obfuscation = "", .wgInterface = " it's $(id) ", .country = "de ", .operatorKey = "K/+="};
  const QString command = SSHInstaller::setUpCommand({"example.org", "ann"}, options, "/nowhere/klv");
  for (const char* shell : {"/bin/sh", "/bin/zsh"}) {
    const QString standIn = R"(sudo() { printf '[%s]' "$@"; [ "$2" = install ] || return 7; }; )";
    const auto outcome = must(finished({shell, {"-c", standIn + command}, 60s}));
    EXPECT_EQ(outcome.status, 7) << shell;
    EXPECT_EQ(outcome.out,
              "[-n][install][-m][0755][/nowhere/klv/klv-node][/usr/local/bin/klv-node]"
              "[-n][/usr/local/bin/klv-node][init][--public-host][example.org][--wg-interface][it's $(id)]"
              "[--country][DE][--operator][K/+=][--obfs-file][/nowhere/klv/obfs.conf]");
  }
}

TEST(SSHInstaller, TakesTheLastLineThatDescribesANode) {
  const QString output =
      "Welcome\n{\"node_key\":1}\n{\"node_key\":2}\n {\"node_key\":3}\n{\"other\":4}\n{broken\n";
  EXPECT_EQ(must(SSHInstaller::nodeDescription(output)).value("node_key").toInt(), 2);
  EXPECT_EQ(error_of(SSHInstaller::nodeDescription("[1]")),
            "klv-node init printed no node description:\n[1]");
}

TEST(SSHConfig, ReadsTheFirstBlockThatNamesTheHost) {
  const QString text =
      "User ignored\r\n"
      "Host one alias\r\n  # User commented\r\n  uSeR = Ann\r\n  User second\r\n  Port=2222\r\n"
      "Host two\n\tHostName 203.0.113.5\n  IdentityFile \"~/my key\"\n  Port many\n"
      "Host * three\n  User anyone\n"
      "Host three bare\n  Port\n";
  const std::pair<QString, std::optional<SSHConfig::Entry>> cases[] = {
      {"alias", {{"Ann", 2222}}},
      {"203.0.113.5", {{.identityFile = "~/my key"}}},
      {"bare", SSHConfig::Entry()},
      {"three", {}},
      {"One", {}},
      {"", {}}};
  for (const auto& [host, entry] : cases)
    EXPECT_EQ(SSHConfig::entry(host, text), entry) << host.toStdString();
}

}  // namespace
}  // namespace klv::app
