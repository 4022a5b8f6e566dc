/*
 * Plays the tunnel's system for tests: requests are answered from results that the test sets, and
 * orders and commands are noted in the order they came. An order does not change the state by
 * itself; the test does that through `become`.
 */
#pragma once

#include <vector>

#include "platform/desktop/vpn_manager.h"

namespace klv::testing {

/// Answers at once and notes what it was asked. The test says how the tunnel fares, with `become`.
class ScriptedVpn : public platform::VpnManager {
 public:
  QCoro::Task<Result<std::optional<platform::Profile>>> load() override { co_return auto(profile); }
  QCoro::Task<Result<>> save(platform::Profile saved) override {
    // With a failure in `saveResult` the earlier profile stays, and `load` goes on returning it.
    if (saveResult) profile = std::move(saved);
    co_return auto(saveResult);
  }
  QCoro::Task<Result<>> start() override { return note("start"); }
  QCoro::Task<Result<>> stop() override { return note("stop"); }
  QCoro::Task<Result<>> suspend() override { return note("suspend"); }
  QCoro::Task<Result<std::string>> sendProviderMessage(std::string message,
                                                       std::optional<std::chrono::milliseconds>) override {
    // Polls have a reply of their own and are not noted, so their number cannot upset a test that
    // compares `messages`.
    if (message == "stats") co_return auto(statsReply);
    messages.push_back(std::move(message));
    co_return auto(commandReply);
  }
  platform::TunnelState state() const override { return state_; }

  void become(platform::TunnelState state) {
    // The state is set before the call, so a listener that reads `state()` sees the new one.
    state_ = std::move(state);
    if (onStateChange) onStateChange();
  }

  std::optional<platform::Profile> profile;
  Result<> saveResult;
  Result<std::string> commandReply = R"({"ok":true})";
  Result<std::string> statsReply = "{}";

  /// "start", "stop" and "suspend".
  std::vector<std::string> orders;
  /// All but the polls.
  std::vector<std::string> messages;

 private:
  QCoro::Task<Result<>> note(const char* order) {
    orders.emplace_back(order);
    co_return Result<>();
  }

  platform::TunnelState state_;
};

}  // namespace klv::testing
