#pragma once

#include <csignal>
#include <string_view>
#include <variant>

#include "core/base/binary.h"
#include "platform/host/new_flow.h"
#include "platform/host/profile.h"
#include "platform/host/tunnel_state.h"
#include "platform/host/udp_flow.h"

// What the app and the host say to each other over a `Channel`, one encoded value to a frame. An app meets
// hosts that are older than itself, so a variant only ever grows at its end.

namespace klv::platform {

inline constexpr std::string_view extensionID = "com.kalvoren.network.tunnel";
inline constexpr std::string_view hostSocketPath = "/run/kalvoren-tunnel/host.sock";
/// Ends a host for another to take its place. Unlike SIGTERM, it leaves the lock in force.
inline constexpr int handOverSignal = SIGUSR1;

/// The base of a message that has no content, and the answer to a request that only succeeds or fails.
struct Nothing {
  static auto fields(auto&) { return std::tie(); }
};

struct LoadProfile : Nothing {
  using Answer = std::optional<Profile>;
};

struct SaveProfile {
  using Answer = Nothing;
  Profile profile;
  static auto fields(auto& self) { return std::tie(self.profile); }
};

/// Answered once the status is `connecting`; how the start ends shows in the state. It follows a stop that is
/// under way. A tunnel that is on is started again, under its lock, only if the profile has changed.
struct StartTunnel : Nothing {
  using Answer = Nothing;
};

/// Always leads to `disconnected` with the lock lifted, also when the provider is hung or already dead.
struct StopTunnel : Nothing {
  using Answer = Nothing;
};

/// Fails when no provider runs, or when it ends before it has answered.
struct SendProviderMessage {
  using Answer = std::string;
  std::string message;
  static auto fields(auto& self) { return std::tie(self.message); }
};

/// A stop ahead of a start: the lock, if it is in force, stays until the next start or `StopTunnel`.
struct SuspendTunnel : Nothing {
  using Answer = Nothing;
};

/// The reply passes a socket over which the host relays ICMP echoes to `peer`, through the tunnel alone.
struct OpenEchoSocket {
  using Answer = Nothing;
  Ipv4 peer;
  static auto fields(auto& self) { return std::tie(self.peer); }
};

/// The reply passes a TCP socket that listens on the tunnel's address and device.
struct OpenListener {
  using Answer = Nothing;
  uint16_t port = 0;
  static auto fields(auto& self) { return std::tie(self.port); }
};

/// The kernel counts no bytes for a UDP socket, but it does for the flows that it tracks while a tunnel is
/// up.
struct ListUdpFlows : Nothing {
  using Answer = std::vector<UdpFlow>;
};

/// Until its connection ends, the app hears of the flows that the machine begins, in `NewFlows`: first those
/// that are tracked already, then each as it begins. The machine tracks them while a tunnel is up.
struct WatchNewFlows : Nothing {
  using Answer = Nothing;
};

/// From the app.
struct Request {
  using Body = std::variant<LoadProfile, SaveProfile, StartTunnel, StopTunnel, SendProviderMessage,
                            SuspendTunnel, OpenEchoSocket, OpenListener, ListUdpFlows, WatchNewFlows>;

  /// Chosen by the app and repeated in the reply. Replies may overtake each other.
  uint32_t id = 0;
  Body body;
  static auto fields(auto& self) { return std::tie(self.id, self.body); }
};

/// The host's first message to root or to a user who approved it.
struct Welcome {
  /// The `extensionVersion` of the running host.
  std::string version;
  TunnelState state;
  static auto fields(auto& self) { return std::tie(self.version, self.state); }
};

/// The host's only message to anybody else.
struct NotApproved : Nothing {};

/// Every request gets one, after the changes of state that it caused at once.
struct Reply {
  uint32_t id = 0;
  std::optional<std::string> error;
  /// The request's `Answer`, encoded.
  Bytes answer;

  template <class Asked>
  Result<typename Asked::Answer> answerTo() const {
    if (error) return fail("{}", *error);
    return decode<typename Asked::Answer>(answer);
  }
  static auto fields(auto& self) { return std::tie(self.id, self.error, self.answer); }
};

/// To an app that watches them. Some are missing when more began at once than the host could read.
struct NewFlows {
  std::vector<NewFlow> flows;
  static auto fields(auto& self) { return std::tie(self.flows); }
};

/// From the host. It sends the state after each change.
using HostMessage = std::variant<Welcome, NotApproved, TunnelState, Reply, NewFlows>;

}  // namespace klv::platform
