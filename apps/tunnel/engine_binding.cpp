/*
 * Ties the provider to the engine's C interface: starting and stopping it, passing packets in, and
 * taking packets, stream bytes and log lines back. The engine gets the provider as its context
 * pointer and hands it to the static callbacks. `lock_` guards `tunnel_`, `link_` and `sending_`,
 * but is released before the engine or the link is called.
 */
#include "apps/tunnel/packet_tunnel_provider.h"
#include "apps/tunnel/transport.h"
#include "core/base/text.h"

namespace klv::tunnel {

Result<> PacketTunnelProvider::startCore(uint8_t transport) {
  const auto tls = transport == systemTLS ? TLSFields::fromConfig(setup_->config) : std::nullopt;
  if (transport == systemTLS && !tls) return fail("{}", tlsFieldsNeeded);
  // Fetched before the engine starts, so that a failure here leaves no engine to stop.
  auto linkQueue = tls ? KLV_TRY(system_.makeNetworkQueue()) : nullptr;

  const char* config = setup_->config.c_str();
  std::array<char, 256> error{};
  klv_tunnel* tunnel =
      tls ? klv_tunnel_start_stream(config, this, writePackets, streamBytes, logLine, error.data(),
                                    error.size())
          : klv_tunnel_start(config, transport, this, writePackets, logLine, error.data(), error.size());
  if (!tunnel) {
    const std::string reason = lossy_utf8(error.data());
    log.error("core start: {}", reason);
    return fail("{}", reason);
  }

  // No packet reaches the engine before it knows the names, which it would deny, and the domains.
  transport_ = transport;
  setCoreBypass(tunnel);
  klv_tunnel_set_names(tunnel, namesTable_.c_str());
  const auto onReconnecting = [this](bool reconnecting) { system_.setReasserting(reconnecting); };
  auto link =
      tls ? std::make_unique<SystemTLSLink>(std::move(linkQueue), tunnel, *tls, onReconnecting) : nullptr;
  {
    // Both appear under one lock, so `send` sees either no tunnel or the tunnel together with its
    // link.
    const std::scoped_lock lock(lock_);
    tunnel_ = tunnel;
    link_ = std::move(link);
  }
  // Started only once `link_` is set, because `streamBytes` finds the link there and drops what
  // arrives without one.
  if (link_) link_->start();
  return {};
}

// The link stops first, so that it never calls an engine that is gone, and is freed last, so that the engine
// never calls a link that is.
void PacketTunnelProvider::stopCore() {
  std::unique_lock lock(lock_);
  // From here on `send` finds no tunnel and returns at once; only a call already under way still
  // holds the pointers.
  klv_tunnel* tunnel = std::exchange(tunnel_, nullptr);
  const auto link = std::move(link_);
  lock.unlock();
  if (link) link->stop();

  lock.lock();
  // That call uses the engine and the link without the lock, so neither may be freed until it has
  // cleared `sending_`.
  sent_.wait(lock, [this] { return !sending_; });
  lock.unlock();
  if (tunnel) klv_tunnel_stop(tunnel);
}

void PacketTunnelProvider::send(platform::PacketBatch batch) {
  std::unique_lock lock(lock_);
  if (!tunnel_) return;
  klv_tunnel* tunnel = tunnel_;
  SystemTLSLink* link = link_.get();
  // One flag covers one call, so calls must not overlap: the first to finish would clear it for
  // both.
  sending_ = true;
  lock.unlock();

  klv_tunnel_send_packets(tunnel, batch.packets, batch.lengths, batch.count);
  if (link) link->waitForRoom();

  lock.lock();
  sending_ = false;
  sent_.notify_all();
}

void PacketTunnelProvider::writePackets(void* context, const uint8_t* const* packets, const size_t* lengths,
                                        size_t count) {
  if (!context || !packets || !lengths) return;
  static_cast<PacketTunnelProvider*>(context)->system_.packetFlow().writePackets({packets, lengths, count});
}

void PacketTunnelProvider::streamBytes(void* context, uint64_t stream, const uint8_t* bytes, size_t length) {
  if (!context) return;
  auto& self = *static_cast<PacketTunnelProvider*>(context);
  std::unique_lock lock(self.lock_);
  SystemTLSLink* link = self.link_.get();
  lock.unlock();
  // Null bytes reach the link as no value at all, distinct from a run of length zero.
  if (link) link->fromCore(stream, bytes ? std::optional(ByteView(bytes, length)) : std::nullopt);
}

void PacketTunnelProvider::logLine(void*, int32_t level, const char* text) {
  using enum platform::Logger::Level;
  // Levels from `KLV_LOG_ERROR` upwards are logged as errors, all others as information.
  if (text) log.write(level >= KLV_LOG_ERROR ? error : info, "core: " + lossy_utf8(text));
}

}  // namespace klv::tunnel
