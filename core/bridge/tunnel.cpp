#include "core/engine/tunnel.h"

#include <algorithm>

#include "core/base/text.h"
#include "core/bridge/klv.h"
#include "core/engine/batch.h"

using namespace klv;
using engine::Batch;

struct klv_tunnel {
  void* context;
  std::unique_ptr<engine::Tunnel> engine;
};

namespace {

/// No exception may reach the host. These calls have no way to fail, so one that runs out of memory is lost.
void contain(auto call) {
  try {
    call();
  } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch)
  }
}

/// A callback that is null is left uncalled.
engine::Host host_of(void* context, klv_write_cb write_cb, klv_stream_cb stream_cb, klv_log_cb log_cb) {
  const auto write = [=](std::span<const ByteView> packets) {
    Batch<const uint8_t*> pointers(packets.size());
    Batch<size_t> lengths(packets.size());
    for (const ByteView packet : packets) {
      pointers->push_back(packet.data());
      lengths->push_back(packet.size());
    }
    if (write_cb) write_cb(context, pointers->data(), lengths->data(), packets.size());
  };
  const auto log = [=](engine::LogLevel level, const std::string& line) {
    if (log_cb) log_cb(context, static_cast<int32_t>(level), line.c_str());
  };
  const auto stream = [=](engine::StreamId id, std::optional<ByteView> bytes) {
    if (stream_cb) stream_cb(context, id, bytes ? bytes->data() : nullptr, bytes ? bytes->size() : 0);
  };
  return {write, log, stream};
}

Result<klv_tunnel*> try_start(std::string_view text, uint8_t transport, void* context,
                              engine::Host host) try {
  if (!is_utf8(text)) return fail("config is not UTF-8");
  const auto config = KLV_TRY(config::TunnelConfig::parse(text));
  const auto kind = transport == KLV_TRANSPORT_TLS           ? engine::Transport::tls
                    : transport == KLV_TRANSPORT_HOST_STREAM ? engine::Transport::host_stream
                                                             : engine::Transport::udp;
  auto tunnel = KLV_TRY(engine::Tunnel::start(config, kind, std::move(host)));
  return new klv_tunnel{context, std::move(tunnel)};
} catch (const std::exception& exception) {
  return fail("{}", exception.what());
}

klv_tunnel* start(const char* config, uint8_t transport, void* context, engine::Host host,
                  std::span<char> error) {
  const auto tunnel = try_start(config ? config : "", transport, context, std::move(host));
  if (!tunnel && !error.empty()) error[tunnel.error().message.copy(error.data(), error.size() - 1)] = '\0';
  return tunnel.value_or(nullptr);
}

engine::StreamCarrier* streams_of(klv_tunnel* tunnel) {
  return tunnel ? tunnel->engine->host_streams() : nullptr;
}

}  // namespace

klv_tunnel* klv_tunnel_start(const char* config, uint8_t transport, void* context, klv_write_cb write_cb,
                             klv_log_cb log_cb, char* error, size_t error_size) {
  return start(config, transport, context, host_of(context, write_cb, nullptr, log_cb),
               {error, error ? error_size : 0});
}

klv_tunnel* klv_tunnel_start_stream(const char* config, void* context, klv_write_cb write_cb,
                                    klv_stream_cb stream_cb, klv_log_cb log_cb, char* error,
                                    size_t error_size) {
  return start(config, KLV_TRANSPORT_HOST_STREAM, context, host_of(context, write_cb, stream_cb, log_cb),
               {error, error ? error_size : 0});
}

void klv_tunnel_stop(klv_tunnel* tunnel) { delete tunnel; }

void klv_tunnel_send_packets(klv_tunnel* tunnel, const uint8_t* const* packets, const size_t* lengths,
                             size_t count) {
  if (!tunnel || !packets || !lengths) return;
  contain([&] {
    Batch<ByteView> batch(count);
    for (size_t i = 0; i < count; ++i) {
      if (packets[i]) batch->emplace_back(packets[i], lengths[i]);
    }
    tunnel->engine->send(*batch);
  });
}

void klv_tunnel_set_names(klv_tunnel* tunnel, const char* table) {
  if (tunnel && table) contain([&] { tunnel->engine->set_names(lossy_utf8(table)); });
}

void klv_tunnel_set_bypass(klv_tunnel* tunnel, const char* domains, klv_learned_cb learned_cb) {
  if (!tunnel || !domains) return;
  const auto report = [learned_cb, context = tunnel->context](const std::string& addresses) {
    if (learned_cb) learned_cb(context, addresses.c_str());
  };
  contain([&] { tunnel->engine->bypass().set_domains(lossy_utf8(domains), report); });
}

bool klv_tunnel_stats(klv_tunnel* tunnel, klv_stats* stats) {
  if (!tunnel || !stats) return false;
  const auto [since_handshake, rx_bytes, tx_bytes] = tunnel->engine->stats();
  *stats = {since_handshake ? *since_handshake / std::chrono::milliseconds(1) : -1, rx_bytes, tx_bytes};
  return true;
}

int64_t klv_tunnel_last_handshake_ms(klv_tunnel* tunnel) {
  klv_stats stats;
  return klv_tunnel_stats(tunnel, &stats) ? stats.handshake_ms : -1;
}

uint64_t klv_tunnel_stream_open(klv_tunnel* tunnel) {
  auto* streams = streams_of(tunnel);
  return streams ? streams->open() : 0;
}

void klv_tunnel_stream_input(klv_tunnel* tunnel, uint64_t stream, const uint8_t* bytes, size_t length) {
  if (auto* streams = streams_of(tunnel); streams && bytes)
    contain([&] { streams->input(stream, {bytes, length}); });
}

void klv_tunnel_stream_closed(klv_tunnel* tunnel, uint64_t stream) {
  if (auto* streams = streams_of(tunnel)) streams->close(stream);
}
