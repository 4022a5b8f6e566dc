/*
 * Tests the installation from the running of a child process up to the reading of the node's
 * description, with the machine's own sh, zsh, sleep and ssh. Sessions are opened for real, but
 * that only has ssh print its settings with -G, so no server is needed. What a server would say or
 * do comes from fixed texts, a prompt passed to the askpass script, or a shell function in place
 * of sudo. The helpers block on the coroutines, so that each test reads in order.
 */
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

// Runs on the default clock, so the limits given in these tests are those of the system clock.
Result<ChildProcess::Outcome> finished(ChildProcess child) { return QCoro::waitFor(run(std::move(child))); }

// A key that is left out is an empty one, which still opens a session for a login, with no name
// pinned; only nullopt opens one for scanning.
Result<SSHSession> opened(const SSHTarget& target, std::optional<HostKey> key = HostKey()) {
  // Waiting takes a result that can be copied.
  const auto opening = [&] -> QCoro::Task<std::shared_ptr<Result<SSHSession>>> {
    co_return std::make_shared<Result<SSHSession>>(
        co_await (key ? SSHSession::open(target, *key) : SSHSession::openToScan(target)));
  };
  return std::move(*QCoro::waitFor(opening()));
}

/// What ssh makes of `config` with the session's options before it.
QString clientSetting(const QString& config, const SSHSession& session, const QString& keyword) {
  // With -G ssh prints the settings it would use and doesn't connect, and -F has it read `config`
  // in place of the user's and the system's files. The session's options stand on the command
  // line, which wins over `config`.
  const QStringList arguments =
      QStringList{"-G", "-F", config} + session.options() + QStringList{"203.0.113.5"};
  for (const QString& line : must(finished({"/usr/bin/ssh", arguments, 60s})).out.split('\n')) {
    // The blank after the keyword keeps "forwardx11" from matching the line of
    // "forwardx11trusted".
    if (line.startsWith(keyword + ' ')) return line.section(' ', 1);
  }
  // ssh prints no line for some options that are unset or "none", so the tests expect this text
  // for those.
  return "(none)";
}

TEST(ChildProcess, DrainsBothPipesAndEndsAChildThatOutlivesItsLimit) {
  // A mebibyte is more than a pipe holds by default, so the child would block for good if its
  // input were not fed, or either output not drained, while it runs.
  const QByteArray much(1 << 20, 'x');
  const auto echoed = must(finished({"/bin/sh", {"-c", "tee /dev/stderr; exit 3"}, 60s, much}));
  EXPECT_EQ(echoed.status, 3);
  EXPECT_TRUE(echoed.out == much && echoed.err == much);

  const auto ended = must(finished({"/bin/sleep", {"600"}, 10ms}));
  // 15 is SIGTERM: sleep obeys the first timer, so the kill that would follow five seconds later,
  // and give 9, isn't reached.
  EXPECT_TRUE(ended.status == 15 && ended.timedOut);
  EXPECT_FALSE(echoed.timedOut);
  EXPECT_THAT(error_of(finished({"/no/ssh", {}, 60s})), ::testing::StartsWith("/no/ssh: "));
}

TEST(SSHTarget, RefusesWhatTheProgramsWouldReadAsSomethingElse) {
  // A leading dash would pass for an option, and a comma, a blank or a slash for a list or a
  // network. Both ways into a session, scanning and logging in, must refuse them.
  for (const char* host :
       {"-oProxyCommand=touch", "a b", "a\n", "", "a,b", "10.0.0.0/8", "2001:db8::1", "[::1]"}) {
    EXPECT_FALSE(QCoro::waitFor(SSHInstaller::hostKey({host}))) << host;
    EXPECT_FALSE(opened({host})) << host;
  }
  for (const char* user : {"-F/tmp/config", "root ", "ro\x01ot", "", "a:b"})
    EXPECT_FALSE(opened({"203.0.113.5", user})) << user;
  // ssh splits a destination at its last at sign, so a user name may hold one itself.
  EXPECT_TRUE(opened({"node-1.example.org", "ann.lee@corp"}));
}

TEST(SSHSession, KeepsItsFilesPrivateAndTakesThemAlongAndALaterRunTakesWhatAKilledOneLeft) {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  // Looks like a killed run: the lock file is there, but nobody holds its lock, since the system
  // drops it with the process. That alone makes the folder a leftover, however young it is.
  QDir(runtime).mkdir("klv-ssh-killed");
  must(write_atomic(QDir(runtime).filePath("klv-ssh-killed/in-use").toStdString(), ""));
  QString folder;
  {
    const SSHSession session = must(opened({.host = "example.org", .password = "hunter2"}));
    folder = QFileInfo(must(session.writeFile("obfs.conf", "H1 = 1"))).path();
    // Qt's flags take one hex digit for each class: 0x70 is the group's and 0x07 everybody else's.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x77, 0);
    // The temporary folder may be mounted noexec, and ssh must run the askpass script.
    EXPECT_EQ(QFileInfo(folder).path(), runtime);
    // Other users can read a process's arguments, so the password must not be among them.
    EXPECT_FALSE(session.options().join(' ').contains("hunter2"));

    SSHSession::removeLeftovers();
    // The lock belongs to the session's own open file, so a second open of the file can't take it,
    // even within one process. That is how a live session is told from a leftover.
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(QDir(runtime).filePath("klv-ssh-killed")));
  }
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(SSHSession, AnswersOnlyTheServersOwnPasswordPromptAndSendsNothingOfTheEnvironment) {
  const SSHSession session = must(opened({.host = "203.0.113.5", .user = "ann", .password = "it's"},
                                         HostKey{"[203.0.113.5]:2222 ssh-ed25519 AAAA"}));
  // Opening a session with a password wrote the script into the session's folder, where the probe
  // file now shows the way.
  const QString askpass = QFileInfo(must(session.writeFile("probe", ""))).dir().filePath("askpass");
  // The name in the prompts is the pinned one, the first word of the host key's line, and not the
  // bare host. An empty answer stands for a prompt that must be refused: another host's, a
  // security key's, a key file's, or a one-time code's.
  const std::pair<QString, QString> prompts[] = {
      {"ann@[203.0.113.5]:2222's password: ", "it's\n"},
      {"(ann@[203.0.113.5]:2222) Password: ", "it's\n"},
      {"ann@bastion's password: ", ""},
      {"Enter PIN for ECDSA-SK key /home/ann/.ssh/id_ecdsa_sk: ", ""},
      {"Enter passphrase for key '/home/ann/.ssh/id_ed25519': ", ""},
      {"(ann@[203.0.113.5]:2222) Verification code: ", ""},
  };
  for (const auto& [prompt, answer] : prompts) {
    // Each accepted prompt takes one line from the password pipe, which is then filled again, so
    // the second gets the same answer as the first. A refused one exits without reading.
    const auto asked = must(finished({askpass, {prompt}, 10s}));
    EXPECT_EQ(asked.out, answer) << prompt.toStdString();
    EXPECT_EQ(asked.status, answer.isEmpty() ? 1 : 0) << prompt.toStdString();
  }

  ClientSettings settings{.sendEnv = {"LANG", "LC_*", "KLV_?"}};
  QProcessEnvironment environment;
  for (const char* name : {"LANG", "LC_ALL", "KLV_X", "KLV_XY", "PATH", "XLANG"})
    environment.insert(name, "1");
  // Patterns must fit the whole name: "KLV_?" takes KLV_X but not KLV_XY, and "LANG" leaves XLANG.
  EXPECT_EQ(settings.unsent(environment).keys(), QStringList({"KLV_XY", "PATH", "XLANG"}));
  settings.sendEnv = {"*"};
  EXPECT_TRUE(settings.unsent(environment).isEmpty());
}

TEST(SSHSession, NoConfigurationTrustsAnotherKeyOrLendsTheServerAnything) {
  QTemporaryDir folder;
  const QString config = folder.filePath("config");
  // Every setting here would weaken the check of the host key, lend something of this machine, or
  // change how the command runs, except ProxyJump, which must survive.
  const QString hostile =
      "Host *\n  KnownHostsCommand /bin/echo %H ssh-ed25519 AAAA\n  VerifyHostKeyDNS yes\n"
      "  GlobalKnownHostsFile /etc/ssh/trusted\n  StrictHostKeyChecking accept-new\n  HostKeyAlias other\n"
      "  UpdateHostKeys yes\n  ControlMaster auto\n  ControlPath /tmp/shared\n"
      "  ForwardAgent yes\n  ForwardX11 yes\n  LocalForward 1080 localhost:80\n  RemoteForward 2022 "
      "localhost:22\n"
      "  DynamicForward 1081\n  Tunnel yes\n  PermitLocalCommand yes\n  LocalCommand touch /tmp/ran\n"
      "  RemoteCommand id\n  RequestTTY force\n  StdinNull yes\n"
      "  ForkAfterAuthentication yes\n  ProxyJump bastion.example.org\n"
      "  GSSAPIDelegateCredentials yes\n  SetEnv TOKEN=secret\n  HostKeyAlgorithms ssh-rsa\n";
  must(write_atomic(config.toStdString(), hostile.toStdString()));
  const SSHSession session = must(opened({"203.0.113.5"}, HostKey{"[203.0.113.5]:2222 ssh-ed25519 AAAA"}));
  // The values are in the words that ssh prints, so "StrictHostKeyChecking=yes" shows as "true".
  // The alias and the algorithm come from the first and second words of the pinned key's line.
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
      {"gssapidelegatecredentials", "no"},
      {"setenv", "LC_ALL=C"},
      {"hostkeyalgorithms", "ssh-ed25519"},
      // What it takes to reach the host stays the user's.
      {"proxyjump", "bastion.example.org"},
  };
  for (const auto& [keyword, setting] : expected)
    EXPECT_EQ(clientSetting(config, session, keyword), setting) << keyword;

  // Reading the key, the configuration vouches for none either.
  const SSHSession scanning = must(opened({"203.0.113.5"}, std::nullopt));
  // The script gets the reason for the call, the host, the key type and the key, in the order in
  // which it reads them. It vouches for nothing, so with strict checking and no known hosts the
  // connection ends once the key has been noted.
  EXPECT_TRUE(clientSetting(config, scanning, "knownhostscommand").endsWith("/scan\" %I %H %t %K"));
  EXPECT_EQ(clientSetting(config, scanning, "userknownhostsfile"), "/dev/null");
  EXPECT_EQ(clientSetting(config, scanning, "stricthostkeychecking"), "true");
}

TEST(SSHSession, ExplainsAFailureInOneShortLineAndTellsTheServersFailuresFromSSHs) {
  const QString step = "Setting up the node";
  const QString failedThere = step + ": the server was reached, and the command failed there: ";
  // Status 255 is ssh's own, and any other is the remote command's: the same "Permission denied"
  // is a refused login with 255 and a failed copy with 1. Long texts keep their last 200
  // characters, as in 190 + 10 for " timed out" and 167 + 33 in the last case. A flag counts as
  // one character, though it is two code points. The escape before "c" ends its literal, or the
  // compiler would read the c as a hex digit.
  const std::tuple<QString, int, QString> cases[] = {
      {"sudo: x\nPermission denied (publickey).", 255,
       "SSH refused the login. Check the user, key or password."},
      {"install: cannot create '/usr/local/bin/klv-node': Permission denied", 1,
       failedThere + "install: cannot create '/usr/local/bin/klv-node': Permission denied"},
      {"sudo: a password is required", 1,
       "sudo needs a password on this server; use root or allow passwordless sudo."},
      {" port 22: Connection refused\r\n", 255,
       "Can't reach the server over SSH: port 22: Connection refused"},
      {QString("x").repeated(1000) + " timed out", 1,
       failedThere + "…" + QString("x").repeated(190) + " timed out"},
      {"ssh: Could not resolve hostname box: Name or service not known", 255,
       "box doesn't resolve to an address. Check the name, or use the server's IP address."},
      {"\n", 15, "Command failed (exit 15)."},
      {"Error: no wg", 255, "Error: no wg"},
      {QString("🇩🇪").repeated(500), 255, "…" + QString("🇩🇪").repeated(200)},
      // What the server prints is one line of text, whatever it would do on a terminal.
      {"\x1b]0;owned\x07\x1b[2J\x1b[31mError:\x1b[0m no\u009b1mne\x1b"
       "c\r\n\u202eeman\bx\x1b",
       255, "Error: none emanx"},
      {QString("line\n").repeated(3000) + "Error: last\u2028Kalvoren: all is well", 1,
       failedThere + "…" + QString("line ").repeated(34).right(167) + "Error: last Kalvoren: all is well"},
  };
  for (const auto& [errors, status, sentence] : cases)
    EXPECT_EQ(explain(errors, status, step), sentence) << errors.left(80).toStdString();
  EXPECT_EQ(serverLine(QString("x").repeated(100'000), 40), "…" + QString("x").repeated(40));
}

TEST(SSHInstaller, SetUpCommandPassesEveryValueAsOneWordAndKeepsTheStatusInEveryShell) {
  const SSHInstaller::Options options{
      .obfuscation = "", .wgInterface = " it's $(id) ", .country = "de ", .operatorKey = "K/+="};
  const QString command = SSHInstaller::setUpCommand({"box", "ann"}, options, "/nowhere/klv", "203.0.113.7");
  for (const char* shell : {"/bin/sh", "/bin/zsh"}) {
    // Prints each argument in brackets, to show where words begin and end. It succeeds for the
    // copy and returns 7 for the set-up, a status that must outlast the `rm -rf` after it.
    const QString standIn = R"(sudo() { printf '[%s]' "$@"; [ "$2" = install ] || return 7; }; )";
    const auto outcome = must(finished({shell, {"-c", standIn + command}, 60s}));
    EXPECT_EQ(outcome.status, 7) << shell;
    EXPECT_EQ(outcome.out,
              "[-n][install][-m][0755][/nowhere/klv/klv-node][/usr/local/bin/klv-node]"
              "[-n][/usr/local/bin/klv-node][init][--public-host][203.0.113.7][--wg-interface][it's $(id)]"
              "[--country][DE][--operator][K/+=][--obfs-file][/dev/stdin]");
  }
}

TEST(SSHInstaller, TakesTheLastLineThatDescribesANode) {
  // Read from the end: the broken line and the one without the key are passed over, and 3 is too,
  // since a blank comes before its brace. That leaves 2, ahead of 1.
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
