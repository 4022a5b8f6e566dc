#include "apps/tunnel/testing/fake_engine.h"

#include <fmt/format.h>

#include "core/base/bytes.h"

using klv::tunnel::testing::FakeEngine;

namespace {
FakeEngine* engine = nullptr;
}

FakeEngine::FakeEngine() { engine = this; }
FakeEngine::~FakeEngine() { engine = nullptr; }

struct klv_tunnel {
  uint64_t sentBytes = 0;
};

klv_tunnel* klv_tunnel_start(const char* config, uint8_t transport, void* context, klv_write_cb, klv_log_cb,
                             char* error, size_t error_size) {
  engine->calls.push_back(fmt::format("start {}", transport));
  engine->config = config;
  engine->context = context;
  if (!engine->brokenTransports.contains(transport) && !engine->config.contains("refuse"))
    return new klv_tunnel;
  fmt::format_to_n(error, error_size - 1, "refused");
  return nullptr;
}

klv_tunnel* klv_tunnel_start_stream(const char* config, void* context, klv_write_cb write_cb, klv_stream_cb,
                                    klv_log_cb log_cb, char* error, size_t error_size) {
  return klv_tunnel_start(config, KLV_TRANSPORT_HOST_STREAM, context, write_cb, log_cb, error, error_size);
}

void klv_tunnel_stop(klv_tunnel* tunnel) {
  engine->calls.emplace_back("stop");
  delete tunnel;
}

void klv_tunnel_send_packets(klv_tunnel* tunnel, const uint8_t* const*, const size_t* lengths, size_t count) {
  engine->duringSend();
  for (const size_t length : std::span(lengths, count)) tunnel->sentBytes += length;
}

void klv_tunnel_set_names(klv_tunnel*, const char* table) {
  engine->calls.push_back(fmt::format("names {}", table));
}

void klv_tunnel_set_bypass(klv_tunnel*, const char* domains, klv_learned_cb learned_cb) {
  engine->calls.push_back(fmt::format("bypass {}", domains));
  engine->learnedCallback = learned_cb;
}

bool klv_tunnel_stats(klv_tunnel* tunnel, klv_stats* stats) {
  *stats = {-1, 0, tunnel->sentBytes};
  return true;
}

uint64_t klv_tunnel_stream_open(klv_tunnel*) {
  engine->duringOpen(++engine->lastStream);
  return engine->lastStream;
}

void klv_tunnel_stream_input(klv_tunnel*, uint64_t stream, const uint8_t* bytes, size_t length) {
  engine->calls.push_back(fmt::format("input {} {}", stream, klv::text_of({bytes, length})));
}

void klv_tunnel_stream_closed(klv_tunnel*, uint64_t stream) {
  engine->calls.push_back(fmt::format("closed {}", stream));
}
