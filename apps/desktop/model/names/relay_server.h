#pragma once

#include <chrono>
#include <memory>

#include "apps/desktop/model/names/routes.h"
#include "core/base/result.h"
#include "core/base/unique_fd.h"

namespace klv::app {

/// Accepts the peers' connections and relays each to its app on 127.0.0.1, on a thread of its own. A peer
/// that is refused is sent no byte. Dropping the server closes everything.
class RelayServer {
 public:
  /// On a port that several names share, a peer has `headTimeout` to say which one it wants. A peer holds at
  /// most `connectionsPerPeer` on all ports together, so that nobody crowds out the others, and all peers
  /// together at most `connectionsInAll`, so that many of them cannot use up the app's descriptors.
  static Result<std::unique_ptr<RelayServer>> start(
      std::chrono::milliseconds headTimeout = std::chrono::seconds(10), size_t connectionsPerPeer = 64,
      size_t connectionsInAll = relaysWithinDescriptorLimit());

  /// As many relays, two descriptors each, as this process's limit on descriptors leaves room for beside
  /// what the rest of the app holds.
  static size_t relaysWithinDescriptorLimit();
  ~RelayServer();

  /// By the time that it returns, every listener and connection that `routes` no longer allows is closed.
  void setRoutes(RouteTable routes);

  /// Takes a listening socket over. `port` has routes, and no listener yet.
  Result<> adopt(uint16_t port, UniqueFd listener);

 private:
  class Loop;

  explicit RelayServer(std::unique_ptr<Loop> loop);

  std::unique_ptr<Loop> loop_;
};

}  // namespace klv::app
