#include "platform/linux/host/provider_process.h"

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include "core/base/overloaded.h"

namespace klv::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto startTimeLimit = 60s;
constexpr auto stopTimeLimit = 3s;
constexpr size_t maxUnanswered = 256;

struct SocketPair {
  UniqueFd ours, theirs;
};

Result<SocketPair> socketPair(bool theirsBlocks) {
  std::array<int, 2> ends;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends.data()) != 0)
    return fail_errno();
  if (theirsBlocks) ::fcntl(ends[1], F_SETFL, 0);
  return SocketPair{UniqueFd(ends[0]), UniqueFd(ends[1])};
}

/// `descriptors` maps the child's numbers to ours.
Result<pid_t> spawnSelf(const std::map<int, int>& descriptors) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // Copies above the child's numbers cannot be overwritten before their turn.
  const int firstFree = descriptors.rbegin()->first + 1;
  std::vector<UniqueFd> copies;
  for (const auto [theirs, ours] : descriptors) {
    const UniqueFd& copy = copies.emplace_back(::fcntl(ours, F_DUPFD_CLOEXEC, firstFree));
    ::posix_spawn_file_actions_adddup2(&actions, copy.get(), theirs);
  }
  ::posix_spawn_file_actions_addclosefrom_np(&actions, firstFree);

  // The running file, even if an update has taken its path since.
  std::string name(extensionID), command(providerCommand);
  const std::array<char*, 3> arguments{name.data(), command.data(), nullptr};
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, arguments.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return fail(std::error_code(error, std::generic_category()));
  return pid;
}

}  // namespace

Result<std::unique_ptr<ProviderProcess>> ProviderProcess::spawn(EventLoop& loop, int tun, Handlers handlers) {
  auto commands = KLV_TRY(socketPair(false));
  auto settings = KLV_TRY(socketPair(true));
  const pid_t pid = KLV_TRY(spawnSelf({{provider_fd::commands, commands.theirs.get()},
                                       {provider_fd::settings, settings.theirs.get()},
                                       {provider_fd::tun, tun}}));
  return std::make_unique<ProviderProcess>(loop, pid, std::move(commands.ours), std::move(settings.ours),
                                           std::move(handlers));
}

ProviderProcess::ProviderProcess(EventLoop& loop, pid_t pid, UniqueFd commands, UniqueFd settings,
                                 Handlers handlers)
    : pid_(pid),
      handlers_(std::move(handlers)),
      commands_(
          loop, std::move(commands), [this](ByteView frame) { return hear(frame); },
          [this](const Error&) { end(); }),
      // Its end is left to the other channel, which may still hold the provider's last word.
      settings_(
          loop, std::move(settings), [this](ByteView frame) { return applySettings(frame); },
          [](const Error&) {}),
      startDeadline_(loop),
      stopDeadline_(loop) {}

ProviderProcess::~ProviderProcess() {
  if (pid_ != 0) reap();
  for (const AnswerHandler& onAnswer : unanswered_) onAnswer(fail("The tunnel ended before it answered"));
}

void ProviderProcess::start(const StartParameters& parameters) {
  commands_.send(ToProvider(parameters));
  startDeadline_.start(startTimeLimit, [this] {
    failure_ = Error{"The tunnel did not start in time"};
    end();
  });
}

void ProviderProcess::stop(StopReason reason) {
  commands_.send(ToProvider(reason));
  if (!stopDeadline_.isPending()) stopDeadline_.start(stopTimeLimit, [this] { end(); });
}

void ProviderProcess::send(const SendProviderMessage& message, AnswerHandler onAnswer) {
  if (unanswered_.size() == maxUnanswered) return onAnswer(fail("The tunnel does not answer"));
  unanswered_.push_back(std::move(onAnswer));
  commands_.send(ToProvider(message));
}

Result<> ProviderProcess::hear(ByteView frame) {
  std::visit(Overloaded{[&](const ProviderStarted&) {
                          started_ = true;
                          startDeadline_.cancel();
                        },
                        [&](const ProviderFailed& failed) { failure_ = Error{failed.reason}; },
                        [&](const ProviderReasserting& told) { reasserting_ = told.reasserting; },
                        [&](const ProviderAnswer& told) {
                          if (unanswered_.empty()) return;
                          unanswered_.front()(told.answer);
                          unanswered_.pop_front();
                        }},
             KLV_TRY(decode<FromProvider>(frame)));
  handlers_.changed();
  return {};
}

Result<> ProviderProcess::applySettings(ByteView frame) {
  const auto applied = handlers_.applySettings(KLV_TRY(decode<NetworkSettings>(frame)));
  settings_.send(applied ? Reply() : Reply{.error = applied.error().message});
  return {};
}

void ProviderProcess::end() {
  const Error exit = reap();
  const auto ended = handlers_.ended;
  ended(failure_.value_or(exit));
}

Error ProviderProcess::reap() {
  const pid_t pid = std::exchange(pid_, 0);
  // A pid of 0 would signal the host's own process group.
  if (pid == 0) return {"The tunnel ended unexpectedly"};
  int status = 0;
  ::kill(pid, SIGKILL);
  TEMP_FAILURE_RETRY(::waitpid(pid, &status, 0));
  const std::string how = WIFSIGNALED(status) ? ::strsignal(WTERMSIG(status))
                                              : fmt::format("exit status {}", WEXITSTATUS(status));
  return {fmt::format("The tunnel ended unexpectedly ({})", how)};
}

}  // namespace klv::platform
