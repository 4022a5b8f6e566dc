/*
 * Starts and stops the tunnel and hands its network settings to the system. A start reads the
 * configuration, fills the members from it, applies the settings and then starts the engine;
 * bypass domains are looked up and packets read only after that. `setup_` marks a tunnel that is
 * in use: a stop empties it first, and path changes or settings updates that come later then do
 * nothing.
 */
#include "apps/tunnel/packet_tunnel_provider.h"

#include "apps/tunnel/settings.h"
#include "apps/tunnel/transport.h"

namespace klv::tunnel {

auto PacketTunnelProvider::Setup::read(std::string config, uint8_t transport, std::string_view ifInvalid,
                                       std::string_view ifWithoutTLS) -> Result<Setup> {
  const auto fields = TunnelFields::fromConfig(config);
  if (!fields) return fail("{}", ifInvalid);
  if (transport != systemTLS) return Setup{std::move(config), *fields, fields->endpointHost};
  const auto tls = TLSFields::fromConfig(config);
  if (!tls) return fail("{}", ifWithoutTLS);
  return Setup{std::move(config), *fields, tls->host};
}

Result<> PacketTunnelProvider::startTunnel(const platform::StartParameters& parameters) {
  // Unwrapped only after the configuration has been read, whose fault is thus reported first:
  // transport 256 with a text that lacks the endpoint gives the config error.
  const auto transport = transportOf(parameters.transport);
  auto setup = KLV_TRY(
      Setup::read(parameters.config, transport.value_or(0), "no or invalid tunnel config", tlsFieldsNeeded));
  transport_ = KLV_TRY(transport);
  setup_ = std::move(setup);
  bypass_.setRules(parameters.bypass);
  namesTable_ = parameters.names;
  localNets_ = LocalNet::current(system_, setup_->fields.address);

  if (const auto applied = applySettings(); !applied) {
    log.error("network settings: {}", applied.error());
    return applied;
  }
  KLV_TRY(startCore(transport_));
  log.info("tunnel started, transport {}", transport_);
  resolveBypassDomains();
  system_.packetFlow().startReading([this](platform::PacketBatch batch) { send(batch); });
  return {};
}

void PacketTunnelProvider::stopTunnel(platform::StopReason reason) {
  setup_.reset();
  stopCore();
  system_.packetFlow().stopReading();
  log.info("tunnel stopped, reason {}", std::to_underlying(reason));
}

void PacketTunnelProvider::defaultPathChanged() {
  if (!setup_) return;
  auto current = LocalNet::current(system_, setup_->fields.address);
  // The lists are compared whole, order included, so a path change that alters no local network
  // leads to no new settings.
  if (current == localNets_) return;
  localNets_ = std::move(current);

  std::vector<std::string> descriptions;
  descriptions.reserve(localNets_.size());
  for (const LocalNet& net : localNets_) descriptions.push_back(net.description());
  log.info("local networks: {}", fmt::join(descriptions, ", "));
  if (const auto applied = applySettings(); !applied)
    log.error("network settings update: {}", applied.error());
}

Result<> PacketTunnelProvider::applySettings() {
  // Precondition: `setup_` is filled. The callers set or check it first.
  const auto& [config, fields, remoteHost] = *setup_;
  return system_.setTunnelNetworkSettings(settings(fields, remoteHost, localNets_, bypass_.routes(fields)));
}

}  // namespace klv::tunnel
