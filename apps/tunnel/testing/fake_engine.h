#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/bridge/klv.h"

namespace klv::tunnel::testing {

using Calls = std::vector<std::string>;

/// While one lives, it answers the `klv_tunnel_` functions in the engine's place. A handle is real memory, so
/// the sanitizers see any use of one that was stopped.
struct FakeEngine {
  FakeEngine();
  ~FakeEngine();

  /// What was called since the last time, one line each.
  Calls takeCalls() { return std::exchange(calls, {}); }
  /// Calls `learned_cb`.
  void learn(const std::string& addresses) const { learnedCallback(context, addresses.c_str()); }

  /// A start fails while its transport is among these, and for a configuration that says "refuse".
  std::set<int> brokenTransports;
  std::function<void()> duringSend = [] {};
  /// Runs before the new stream's id is returned.
  std::function<void(uint64_t)> duringOpen = [](uint64_t) {};

  Calls calls;
  std::string config;
  void* context = nullptr;
  klv_learned_cb learnedCallback = nullptr;
  uint64_t lastStream = 0;
};

}  // namespace klv::tunnel::testing
