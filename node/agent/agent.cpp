/*
 * Brings up the daemon and keeps it running: the shared state is loaded, the listener bound and
 * the workers started before three background threads join in. Enforcement and gossip wait on wake
 * signals in `Shared` with an interval as the upper bound, while the watcher polls. The accept
 * loop then holds the calling thread until it ends.
 */
#include "node/agent/agent.h"

#include <thread>

#include "node/agent/enforce_pass.h"
#include "node/agent/gossip.h"
#include "node/agent/logger.h"
#include "node/agent/server.h"
#include "node/common/runtime.h"
#include "node/common/tcp_listener.h"

namespace klv::agent {
namespace {

using namespace std::chrono_literals;

constexpr auto enforce_interval = 60s;
constexpr auto gossip_interval = 60s;
/// Lets a burst of changes travel together.
constexpr auto gossip_delay = 2s;
constexpr auto watch_interval = 3s;

/// Workers wait for the disk, so their number does not follow that of the processors.
constexpr size_t worker_count = 4;

// The pass comes before the wait, so the loaded state is enforced at startup. A failed pass does
// not end the loop; the next one tries again.
void enforce_loop(std::stop_token stop, Shared& shared) {
  while (!stop.stop_requested()) {
    succeeded(with_context(enforce_pass(shared), "enforce"));
    shared.enforce_wake.wait_for(enforce_interval, stop);
  }
}

void gossip_loop(std::stop_token stop, Shared& shared) {
  const auto post = [&](const gossip::Peer& peer, std::string_view path, ByteView body) {
    return proto::post(peer.server, path, body, {}, stop);
  };
  while (!stop.stop_requested()) {
    if (shared.gossip_wake.wait_for(gossip_interval, stop)) pause_for(gossip_delay, stop);
    gossip::run_round(shared, post);
  }
}

// Sleeps first, as the files were read just before by `Shared::load`.
void watch_loop(std::stop_token stop, Shared& shared) {
  while (!stop.stop_requested()) {
    pause_for(watch_interval, stop);
    shared.watch_files();
  }
}

}  // namespace

Result<> run(const Config& config) {
  System system;
  const std::unique_ptr<Shared> shared = KLV_TRY(Shared::load(config, system));
  const auto listener =
      KLV_TRY(with_context(node::TcpListener::bind(config.listen), "bind {}", config.listen));
  // Declared before the runtime, so it outlives the runtime that its connections are spawned on.
  Server server(*shared);
  node::Runtime runtime = KLV_TRY(node::Runtime::start(worker_count));

  const size_t networks = shared->read([](const NodeCore& node) { return node.nets.size(); });
  logger.info("agent up", {{"listen", config.listen}, {"wg", config.wg_interface}, {"networks", networks}});

  // Declared last, so the three threads are stopped and joined first on return, while the `Shared`
  // that they refer to still exists.
  const std::jthread enforcement(enforce_loop, std::ref(*shared));
  const std::jthread gossip(gossip_loop, std::ref(*shared));
  const std::jthread watcher(watch_loop, std::ref(*shared));
  return runtime.run(listener.accept_loop(
      [&](node::TcpStream connection) { runtime.spawn(server.serve(std::move(connection))); }));
}

}  // namespace klv::agent
