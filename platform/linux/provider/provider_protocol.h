#pragma once

#include "platform/host/protocol.h"
#include "platform/provider/provider.h"

// What the host and the provider that it runs say to each other. Both are the same executable.

namespace klv::platform {

/// The argument that makes the executable a provider.
inline constexpr std::string_view providerCommand = "provider";

/// The descriptors that a provider is started with.
namespace provider_fd {
/// `ToProvider` one way and `FromProvider` the other.
inline constexpr int commands = 3;
/// `NetworkSettings`, each answered with a `Reply` for which the provider waits.
inline constexpr int settings = 4;
inline constexpr int tun = 5;
}  // namespace provider_fd

/// Comes before the start too.
struct PathChanged {
  std::vector<std::string> uplinkNameServers;
  static auto fields(auto& self) { return std::tie(self.uplinkNameServers); }
};

/// Messages are answered in order.
using ToProvider = std::variant<PathChanged, StartParameters, SendProviderMessage, StopReason>;

struct ProviderStarted : Nothing {};

/// Its last word.
struct ProviderFailed {
  std::string reason;
  static auto fields(auto& self) { return std::tie(self.reason); }
};

struct ProviderReasserting {
  bool reasserting = false;
  static auto fields(auto& self) { return std::tie(self.reasserting); }
};

struct ProviderAnswer {
  std::string answer;
  static auto fields(auto& self) { return std::tie(self.answer); }
};

using FromProvider = std::variant<ProviderStarted, ProviderFailed, ProviderReasserting, ProviderAnswer>;

}  // namespace klv::platform
