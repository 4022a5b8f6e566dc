#pragma once

#include <deque>

#include "platform/linux/events/watched_channel.h"
#include "platform/linux/provider/provider_protocol.h"

namespace klv::platform {

/// This executable, run again as a child that is the provider. It is killed when this goes.
class ProviderProcess {
 public:
  using AnswerHandler = std::function<void(Result<std::string>)>;

  struct Handlers {
    std::function<Result<>(const NetworkSettings&)> applySettings;
    /// `hasStarted` or `isReasserting` has changed.
    std::function<void()> changed;
    /// The process is gone. This handler may destroy its `ProviderProcess`.
    std::function<void(const Error& reason)> ended;
  };

  static Result<std::unique_ptr<ProviderProcess>> spawn(EventLoop& loop, int tun, Handlers handlers);

  ProviderProcess(EventLoop& loop, pid_t pid, UniqueFd commands, UniqueFd settings, Handlers handlers);
  ~ProviderProcess();

  bool hasStarted() const { return started_; }
  bool isReasserting() const { return reasserting_; }

  /// A provider that takes too long over either is killed.
  void start(const StartParameters& parameters);
  void stop(StopReason reason);

  void pathChanged(const PathChanged& change) { commands_.send(ToProvider(change)); }
  /// `onAnswer` runs exactly once.
  void send(const SendProviderMessage& message, AnswerHandler onAnswer);

 private:
  Result<> hear(ByteView frame);
  Result<> applySettings(ByteView frame);
  void end();
  /// Kills the child if it lives, and says how it ended.
  Error reap();

  pid_t pid_;
  Handlers handlers_;
  WatchedChannel commands_;
  WatchedChannel settings_;
  EventLoop::Timer startDeadline_;
  EventLoop::Timer stopDeadline_;
  std::deque<AnswerHandler> unanswered_;
  std::optional<Error> failure_;
  bool started_ = false;
  bool reasserting_ = false;
};

}  // namespace klv::platform
