#pragma once

#include "platform/host/profile.h"
#include "platform/provider/interface_address.h"
#include "platform/provider/network_settings.h"
#include "platform/provider/packet_flow.h"
#include "platform/provider/tls_connection.h"

namespace klv::platform {

enum class StopReason : uint8_t { none, userInitiated, hostEnded };

constexpr StopReason last_value(StopReason) { return StopReason::hostEnded; }

/// What the system does for a provider. It outlives the provider, and but for `setReasserting`,
/// `queue` and `packetFlow` is called on the queue.
class ProviderSystem {
 public:
  /// The one queue on which the provider is called.
  virtual SerialQueue& queue() = 0;
  virtual PacketFlow& packetFlow() = 0;

  /// Returns when they are in force.
  virtual Result<> setTunnelNetworkSettings(const NetworkSettings& settings) = 0;
  virtual void setReasserting(bool reasserting) = 0;

  /// In the system's order; none when it cannot tell.
  virtual std::vector<InterfaceAddress> interfaceAddresses() = 0;

  /// Looks the names up in the background, through the tunnel. `done` runs on the queue with the addresses
  /// of those that resolved, as text and in order.
  virtual void resolve(std::vector<std::string> names,
                       std::function<void(std::vector<std::string>)> done) = 0;

  virtual Result<std::unique_ptr<NetworkQueue>> makeNetworkQueue() = 0;

 protected:
  ~ProviderSystem() = default;
};

/// A packet tunnel. The system starts it once, and stops it before it goes away.
class Provider {
 public:
  using ReplyHandler = std::function<void(std::string)>;

  virtual ~Provider() = default;

  virtual Result<> startTunnel(const StartParameters& parameters) = 0;
  virtual void stopTunnel(StopReason reason) = 0;
  /// Replies once, before it returns.
  virtual void handleAppMessage(std::string_view message, const ReplyHandler& reply) = 0;
  virtual void defaultPathChanged() = 0;
};

}  // namespace klv::platform
