#pragma once

#include <functional>
#include <map>

#include "node/agent/runner.h"

namespace klv::agent::testing {

/// Takes the place of `wg`, `ip`, `iptables` and `systemctl`, and remembers what they were told.
class FakeMachine final : public Runner {
 public:
  Result<std::string> run(const std::string& program, const std::vector<std::string>& arguments,
                          std::string_view input = {}) override;

  /// Every command so far, with spaces between its words.
  std::vector<std::string> commands;
  /// Commands that begin with this fail.
  std::string broken;
  /// Called with each command before it takes effect.
  std::function<void(std::string_view)> observer;

  /// Each key in base64, with its allowed IPs.
  std::map<std::string, std::string> peers;
  std::string addresses;
};

}  // namespace klv::agent::testing
