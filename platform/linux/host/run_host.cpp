#include "platform/linux/host/run_host.h"

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "platform/host/version.h"
#include "platform/linux/host/host.h"
#include "platform/linux/network/path_monitor.h"

namespace klv::platform {
namespace {

/// No other host runs for as long as the descriptor lasts.
Result<UniqueFd> claim(const fs::path& folder) {
  ::mkdir(folder.c_str(), 0755);
  if (::chmod(folder.c_str(), 0755) != 0) return fail_errno("make {}", folder);
  const fs::path file = folder / "host.lock";
  UniqueFd lock(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock) return fail_errno("open {}", file);
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return fail("another host is running");
  return lock;
}

/// Anybody may connect, and is then admitted or told that they are not.
Result<UniqueFd> listenAt(const fs::path& path) {
  sockaddr_un address{.sun_family = AF_UNIX};
  path.native().copy(address.sun_path, sizeof address.sun_path - 1);
  ::unlink(path.c_str());
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0666) != 0 || ::listen(socket.get(), SOMAXCONN) != 0) {
    return fail_errno("listen at {}", path);
  }
  return socket;
}

/// The provider inherits the mask, so a signal to the whole group leaves its stop to the host.
Result<UniqueFd> catchRequestsToEnd() {
  sigset_t signals;
  ::sigemptyset(&signals);
  for (const int signal : {SIGTERM, SIGINT, handOverSignal}) ::sigaddset(&signals, signal);
  ::sigprocmask(SIG_BLOCK, &signals, nullptr);
  UniqueFd caught(::signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!caught) return fail_errno("catch signals");
  return caught;
}

}  // namespace

Result<> runHost(const HostOptions& options) {
  if (::geteuid() != 0) return fail("the host must run as root");
  std::signal(SIGPIPE, SIG_IGN);
  const UniqueFd requestsToEnd = KLV_TRY(catchRequestsToEnd());
  const fs::path socketPath = hostSocketPath;
  const UniqueFd claimed = KLV_TRY(claim(socketPath.parent_path()));
  KLV_TRY(with_context(make_private_folder(options.stateFolder), "make {}", options.stateFolder));

  const auto loop = KLV_TRY(EventLoop::make());
  std::optional<Host> host;
  const auto monitor = KLV_TRY(PathMonitor::start(*loop, [&] { host->pathChanged(); }));
  auto version = KLV_TRY(extensionVersion("/proc/self/exe"));
  auto network = KLV_TRY(SystemNetwork::open(options.stateFolder));
  host.emplace(*loop, options, std::move(version), KLV_TRY(listenAt(socketPath)), std::move(network));

  const EventLoop::Watch ending(*loop, requestsToEnd.get(), [&] {
    signalfd_siginfo signal;
    if (::read(requestsToEnd.get(), &signal, sizeof signal) <= 0) return;
    host->shutDown(/*keepLock=*/signal.ssi_signo == handOverSignal);
  });
  loop->run();
  ::unlink(socketPath.c_str());
  return {};
}

}  // namespace klv::platform
