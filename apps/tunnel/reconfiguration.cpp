/*
 * Moves a running tunnel to another transport or another configuration while the system is told
 * that it is reasserting. Both methods stop the old engine before they start the next, so a
 * failure means starting the old one again. The caller gets the first error, even when that return
 * succeeds.
 */
#include "apps/tunnel/packet_tunnel_provider.h"

namespace klv::tunnel {
namespace {

constexpr std::string_view notRunning = "the tunnel is not running";

}  // namespace

Result<> PacketTunnelProvider::switchTransport(uint8_t transport) {
  if (!setup_) return fail("{}", notRunning);
  // After a fallback that failed too, asking for the old transport is a way back.
  if (tunnel_ && transport == transport_) return {};

  system_.setReasserting(true);
  stopCore();
  const auto started = startCore(transport);
  if (started) {
    log.info("transport switched to {}", transport);
  } else {
    log.error("transport switch failed: {}; back to {}", started.error(), transport_);
    std::ignore = startCore(transport_);
  }
  system_.setReasserting(false);
  return started;
}

void PacketTunnelProvider::reloadConfig(std::string config, uint8_t transport,
                                        const std::function<void(Result<>)>& done) {
  // Checked before anything is stopped, so a bad text leaves the running tunnel untouched.
  auto setup = Setup::read(std::move(config), transport, "invalid config", "TLS fields missing");
  if (!setup) return done(fail(setup.error()));
  if (!setup_) return done(fail("{}", notRunning));

  system_.setReasserting(true);
  stopCore();
  // The whole old setup is kept for the way back, because `applySettings` reads `setup_`.
  Setup old = std::exchange(*setup_, *std::move(setup));
  localNets_ = LocalNet::current(system_, setup_->fields.address);
  auto reloaded = applySettings();
  // Skipped when the settings were refused, so the first error is the one reported.
  if (reloaded) reloaded = startCore(transport);
  if (reloaded) {
    log.info("config reloaded, transport {}", transport);
    system_.setReasserting(false);
    return done({});
  }

  log.error("config reload failed: {}; restoring", reloaded.error());
  done(reloaded);
  setup_ = std::move(old);
  std::ignore = applySettings();
  std::ignore = startCore(transport_);
  system_.setReasserting(false);
}

}  // namespace klv::tunnel
