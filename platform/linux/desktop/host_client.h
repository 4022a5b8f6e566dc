#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <coroutine>
#include <map>

#include "platform/desktop/vpn_manager.h"
#include "platform/host/channel.h"
#include "platform/host/protocol.h"

namespace klv::platform {

/// The app's lasting connection to the extension's host. It finds a host that appears or comes back.
class HostClient : public VpnManager {
 public:
  explicit HostClient(fs::path socket);
  ~HostClient() override;

  /// The running host's version. Nothing when there is no host, or none that admits this user.
  QCoro::Task<std::optional<std::string>> version();

  QCoro::Task<Result<std::optional<Profile>>> load() override;
  QCoro::Task<Result<>> save(Profile profile) override;
  QCoro::Task<Result<>> start() override;
  QCoro::Task<Result<>> stop() override;
  QCoro::Task<Result<>> suspend() override;
  QCoro::Task<Result<std::string>> sendProviderMessage(
      std::string message, std::optional<std::chrono::milliseconds> patience) override;
  TunnelState state() const override { return state_; }

 private:
  /// A coroutine's wait for its reply.
  struct Call {
    Reply reply;
    std::coroutine_handle<> caller;

    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> waiting) { caller = waiting; }
    void await_resume() const {}
  };

  template <class Asked>
  QCoro::Task<Result<typename Asked::Answer>> ask(Asked request,
                                                  std::optional<std::chrono::milliseconds> patience = {});
  template <class Asked>
  QCoro::Task<Result<>> order(Asked request);

  Result<> connect();
  void receive();
  void handle(HostMessage message);
  /// Ends the wait of a call that has had no reply in time. Its reply, should it come, is dropped.
  void giveUp(uint32_t id);
  void setState(TunnelState state);
  void close(std::string_view reason);
  void lose(std::string_view reason);

  fs::path socket_;
  std::optional<Channel> channel_;
  QSocketNotifier readable_{QSocketNotifier::Read};
  QSocketNotifier writable_{QSocketNotifier::Write};
  QTimer retry_;

  uint32_t lastId_ = 0;
  std::map<uint32_t, Call*> calls_;
  /// Set while a host has welcomed us.
  std::optional<std::string> version_;
  TunnelState state_;
};

}  // namespace klv::platform
