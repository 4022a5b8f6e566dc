#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "apps/desktop/model/install/ssh_config.h"
#include "apps/desktop/model/install/ssh_installer.h"
#include "apps/desktop/model/install/ssh_session.h"
#include "apps/desktop/support/clock.h"
#include "apps/desktop/support/testing/qt.h"
#include "core/base/files.h"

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

  const auto ended = must(finished({"/bin/sleep", {"600"}, 10ms}));
  EXPECT_TRUE(ended.status == 15 && ended.timedOut);
  EXPECT_FALSE(echoed.timedOut);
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
    // The temporary folder may be mounted noexec, and ssh must run the askpass script.
    EXPECT_EQ(QFileInfo(folder).path(), QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    EXPECT_FALSE(session.options().join(' ').contains("hunter2"));
  }
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(SSHSession, NoConfigurationTrustsAnotherKeyOrLendsTheServerAnything) {
  QTemporaryDir folder;
  const QString config = folder.filePath("config");
  const QString hostile =
      "Host *\n  KnownHostsCommand /bin/echo %H ssh-ed25519 AAAA\n  VerifyHostKeyDNS yes\n"
      "  GlobalKnownHostsFile /etc/ssh/trusted\n  StrictHostKeyChecking accept-new\n  HostKeyAlias other\n"
      "  UpdateHostKeys yes\n  ControlMaster auto\n  ControlPath /tmp/shared\n"
      "  ForwardAgent yes\n  ForwardX11 yes\n  LocalForward 1080 localhost:80\n  RemoteForward 2022 "
      "localhost:22\n"
      "  DynamicForward 1081\n  Tunnel yes\n  PermitLocalCommand yes\n  LocalCommand touch /tmp/ran\n"
      "  RemoteCommand id\n  RequestTTY force\n  StdinNull yes\n"
      "  ForkAfterAuthentication yes\n  ProxyJump bastion.example.org\n";
  must(write_atomic(config.toStdString(), hostile.toStdString()));
  const SSHSession session = must(SSHSession::open({"203.0.113.5"}, {"[203.0.113.5]:2222 ssh-ed25519 AAAA"}));

  const QStringList arguments =
      QStringList{"-G", "-F", config} + session.options() + QStringList{"203.0.113.5"};
  const QStringList settings = must(finished({"/usr/bin/ssh", arguments, 60s})).out.split('\n');
  const auto value = [&](const QString& keyword) {
    const auto found =
        std::ranges::find_if(settings, [&](const QString& line) { return line.startsWith(keyword + ' '); });
    return found == settings.end() ? QString("(none)") : found->section(' ', 1);
  };
  const std::pair<const char*, const char*> expected[] = {
      {"knownhostscommand", "(none)"},
      {"verifyhostkeydns", "false"},
      {"globalknownhostsfile", "/dev/null"},
      {"stricthostkeychecking", "true"},
      {"hostkeyalias", "[203.0.113.5]:2222"},
      {"updatehostkeys", "false"},
      {"controlmaster", "false"},
      {"controlpath", "(none)"},
      {"forwardagent", "no"},
      {"forwardx11", "no"},
      {"localforward", "(none)"},
      {"remoteforward", "(none)"},
      {"dynamicforward", "(none)"},
      {"tunnel", "false"},
      {"permitlocalcommand", "no"},
      {"remotecommand", "(none)"},
      {"requesttty", "false"},

      {"stdinnull", "no"},
      {"forkafterauthentication", "no"},
      // What it takes to reach the host stays the user's.
      {"proxyjump", "bastion.example.org"},
  };
  for (const auto& [keyword, setting] : expected) EXPECT_EQ(value(keyword), setting) << keyword;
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
      // What the server prints is text, whatever it would do on a terminal.
      {"\x1b]0;owned\x07\x1b[2J\x1b[31mError:\x1b[0m no\u009b1mne\x1b"
       "c\r\n\u202eeman\bx\x1b",
       "Error: none\nemanx"},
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
              "[-n][flock][-n][-o][-E][75][/run/lock/klv-node.install][/usr/local/bin/"
              "klv-node][init][--public-host][example.org][--wg-interface][it's $(id)]"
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
      "Host three bare\n  Port\n"
      "Host box\n  HostName %h.example.org\n";
  const std::pair<QString, std::optional<SSHConfig::Entry>> cases[] = {
      {"alias", {{"Ann", 2222}}},
      {"203.0.113.5", {{.identityFile = "~/my key", .hostName = "203.0.113.5"}}},
      {"bare", SSHConfig::Entry()},
      {"box", {{.hostName = "box.example.org"}}},
      {"three", {}},
      {"One", {}},
      {"", {}}};
  for (const auto& [host, entry] : cases)
    EXPECT_EQ(SSHConfig::entry(host, text), entry) << host.toStdString();
}

}  // namespace
}  // namespace klv::app
