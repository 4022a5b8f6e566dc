/*
 * Installs the running executable as a root-owned copy and starts that copy as the host, or takes
 * all of it away again. An install writes the copy, adds the caller to the stored owners, ends any
 * host that runs, starts the new one through systemd or directly, and waits until it answers.
 * Removal goes through the unit, the host, the network and then the files, and it can be repeated
 * after a failure. Each step returns a Result, and the first error ends the sequence.
 */
#include "platform/linux/install/install_extension.h"

#include <chrono>
#include <set>
#include <thread>

#include <fcntl.h>
#include <fmt/ranges.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "core/base/text.h"
#include "platform/host/host_call.h"
#include "platform/linux/network/system_network.h"

namespace klv::platform {
namespace {

using namespace std::chrono_literals;
using Words = std::vector<std::string>;

// The unit names these two as well.
const fs::path installedCopy = fs::path("/usr/local/libexec/kalvoren") / extensionID;
// Holds one line, such as "OWNERS=--owner 0 --owner 1000", which admitCaller() writes and later
// reads back.
const fs::path ownersFile = "/etc/kalvoren-tunnel/owners";

constexpr const char* unitName = "kalvoren-tunnel.service";
const fs::path unitFile = fs::path("/etc/systemd/system") / unitName;
constexpr std::string_view unitText =
#include "unit_text.inc"
    ;
/// For a host that runs without systemd and its journal.
constexpr const char* logFile = "/var/log/kalvoren-tunnel.log";
// Bounds two separate waits: for the old host to end and for the new one to answer.
constexpr std::chrono::milliseconds patience = 30s;

Result<> writeRootFile(const fs::path& file, std::string_view content, mode_t mode) {
  KLV_TRY(with_context(make_folder(file.parent_path()), "create {}", file.parent_path()));
  return with_context(write_atomic(file, content, mode), "write {}", file);
}

/// Adds the user who asked to those who have before, and gives the host's options for them all.
Result<Words> admitCaller() {
  const auto stored = KLV_TRY(with_context(read_text_if_present(ownersFile), "read {}", ownersFile));
  // The first variable that is set wins; with neither, the caller counts as root, uid 0.
  const char* caller = std::getenv("PKEXEC_UID") ?: std::getenv("SUDO_UID") ?: "0";
  const std::string listed = fmt::format("{} {}", stored.value_or(""), caller);

  std::set<uid_t> owners;
  // Words that are not numbers drop out, so the file's own format can be read back. With
  // "OWNERS=--owner 1000" stored and caller 1001, the words are "OWNERS=--owner", "1000" and
  // "1001", and the set keeps 1000 and 1001. A caller who is already listed changes nothing.
  for (const std::string_view word : words(listed)) {
    if (const auto uid = parse_number<uid_t>(word)) owners.insert(*uid);
  }
  Words options;
  for (const uid_t owner : owners) options.insert(options.end(), {"--owner", std::to_string(owner)});
  KLV_TRY(writeRootFile(ownersFile, fmt::format("OWNERS={}\n", fmt::join(options, " ")), 0644));
  return options;
}

/// In a session of its own, with nothing of the caller's environment and its output in `output`, if given.
Result<pid_t> spawn(Words command, const char* output = nullptr) {
  // posix_spawnp wants mutable, null-terminated arguments. The pointers lead into this function's
  // own copy of the words, which must stay unchanged until the call.
  std::vector<char*> arguments;
  for (std::string& word : command) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  char searchPath[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* environment[] = {searchPath, nullptr};

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addchdir_np(&files, "/");
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // File actions run in the order they were added, so standard error is duplicated from an output
  // that is already redirected. Without `output` both stay those of the caller.
  if (output != nullptr) {
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  }
  // Keeps the caller's other descriptors out of a host that may long outlive it.
  posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);

  pid_t pid = 0;
  const int error = posix_spawnp(&pid, arguments[0], &files, &attributes, arguments.data(), environment);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns its error instead of setting errno. It is stored only after the cleanup
  // calls, which could otherwise overwrite it before fail_errno reads it.
  errno = error;
  if (error != 0) return fail_errno("start {}", command[0]);
  return pid;
}

// Waits for the command to end. The raw status is zero only for a normal exit with code 0, so
// death by a signal counts as a failure too.
Result<> run(const Words& command) {
  int status = 0;
  if (::waitpid(KLV_TRY(spawn(command)), &status, 0) < 0 || status != 0) {
    return fail("{} failed", fmt::join(command, " "));
  }
  return {};
}

// This folder exists only where systemd is the running init, not merely installed.
bool underSystemd() { return ::access("/run/systemd/system", F_OK) == 0; }

// Finds the host by its socket rather than by a unit or a stored pid, so it works however the host
// was started. If nothing accepts the connection there is nothing to end, and that is a success.
Result<> endRunningHost() {
  const Result<Channel> host = Channel::connect(hostSocketPath);
  if (!host) return {};
  ucred peer{};
  socklen_t size = sizeof peer;
  ::getsockopt(host->fd(), SOL_SOCKET, SO_PEERCRED, &peer, &size);
  // A pidfd keeps referring to this one process, even if its number is reused while we wait.
  const UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, peer.pid, 0)));
  if (!process || ::syscall(SYS_pidfd_send_signal, process.get(), handOverSignal, nullptr, 0) != 0) {
    return fail_errno("end the running extension");
  }
  // A pidfd becomes readable when its process ends, which also works for a process that is not our
  // child. A poll that times out returns 0.
  pollfd ended{.fd = process.get(), .events = POLLIN};
  if (::poll(&ended, 1, patience.count()) != 1) return fail("the running extension does not end");
  return {};
}

Result<> startUnderSystemd() {
  KLV_TRY(writeRootFile(unitFile, unitText, 0644));
  // Enabling also has systemd read the unit again.
  KLV_TRY(run({"systemctl", "--quiet", "enable", unitName}));
  // A restart by systemd would lift the lock.
  KLV_TRY(endRunningHost());
  return run({"systemctl", "start", unitName});
}

// The command becomes the installed copy, "host" and then the owner options. The child is not
// waited for, and the log starts empty on each start.
Result<> startDirectly(Words options) {
  KLV_TRY(endRunningHost());
  options.insert(options.begin(), {installedCopy, "host"});
  KLV_TRY(spawn(std::move(options), logFile));
  return {};
}

// Starting a host does not mean that it listens yet, so this repeats a harmless request until one
// is answered. The deadline is checked after a failed call, so at least one call is made.
Result<> awaitHost() {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!callHost(LoadProfile{})) {
    if (std::chrono::steady_clock::now() > deadline)
      return fail("the extension was installed, but does not start");
    std::this_thread::sleep_for(20ms);
  }
  return {};
}

// Does nothing if the host was never set up as a unit. The file goes only after stop and disable,
// which need it to find the unit, and the reload makes a running systemd forget it.
Result<> removeUnit() {
  if (::access(unitFile.c_str(), F_OK) != 0) return {};
  if (underSystemd()) KLV_TRY(run({"systemctl", "stop", unitName}));
  KLV_TRY(run({"systemctl", "--quiet", "disable", unitName}));
  KLV_TRY(with_context(remove_durably(unitFile), "remove {}", unitFile));
  return underSystemd() ? run({"systemctl", "daemon-reload"}) : Result<>();
}

/// A host that was killed, or that handed over, has left this to the next one, and none will come.
Result<> restoreNetwork(const fs::path& stateFolder) {
  // Reads what to undo from `stateFolder`, so it must run before that folder is removed, and after
  // the host has ended.
  SystemNetwork network = KLV_TRY(SystemNetwork::open(stateFolder));
  KLV_TRY(network.takeDown());
  return network.unlock();
}

}  // namespace

Result<> installExtension() {
  if (::geteuid() != 0) return fail("only root can install the extension");
  ::umask(022);
  // The very file that was approved and runs now, whatever has become of its path since.
  const std::string executable = KLV_TRY(with_context(read_text("/proc/self/exe"), "read the extension"));
  KLV_TRY(writeRootFile(installedCopy, executable, 0755));
  Words options = KLV_TRY(admitCaller());

  // Only a direct start takes the options as arguments.
  KLV_TRY(underSystemd() ? startUnderSystemd() : startDirectly(std::move(options)));
  return awaitHost();
}

Result<> uninstallExtension(const fs::path& stateFolder) {
  if (::geteuid() != 0) return fail("only root can uninstall the extension");
  // The installed copy marks whether there is anything to undo.
  if (::access(installedCopy.c_str(), F_OK) != 0) return {};
  KLV_TRY(removeUnit());
  // A host that was started directly has no unit, so removeUnit() has not ended it.
  KLV_TRY(endRunningHost());
  KLV_TRY(restoreNetwork(stateFolder));
  // The copy goes last, so that a run which fails can be repeated.
  for (const fs::path& path : {stateFolder, fs::path(hostSocketPath).parent_path(), fs::path(logFile),
                               ownersFile.parent_path(), installedCopy.parent_path()}) {
    KLV_TRY(with_context(remove_durably(path), "remove {}", path));
  }
  return {};
}

}  // namespace klv::platform
