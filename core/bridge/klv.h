#pragma once

// The C interface of the core library: all that the app and the extension see of it.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#define KLV_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Networks

/// Runs one operation on the calling thread: a JSON request in, a JSON reply out. It keeps no state, and may
/// run on several threads at once. The reply is released with `klv_string_free`.
KLV_EXPORT char* klv_net_call(const char* request);
KLV_EXPORT void klv_string_free(char* text);

// The tunnel
//
// The engine copies what it is given, and what it hands to a callback is valid only during that call.
// Callbacks come on the engine's threads, or on the thread of the call that caused them. A null handle is
// ignored.
//
// A callback may call the engine, except to stop it or to give it stream input. Only the packet and learned
// callbacks may send packets.

typedef struct klv_tunnel klv_tunnel;

enum { KLV_TRANSPORT_UDP = 0, KLV_TRANSPORT_TLS = 1, KLV_TRANSPORT_HOST_STREAM = 2 };
enum { KLV_LOG_INFO = 1, KLV_LOG_ERROR = 3 };

typedef struct {
  /// Since the last completed handshake; -1 when there has been none.
  int64_t handshake_ms;
  uint64_t rx_bytes;
  uint64_t tx_bytes;
} klv_stats;

/// At least one packet for the host.
typedef void (*klv_write_cb)(void* context, const uint8_t* const* packets, const size_t* lengths,
                             size_t count);
typedef void (*klv_log_cb)(void* context, int32_t level, const char* text);
/// At most 65536 bytes for the node, or null, once, when the engine's side of that stream has ended.
/// The first may come before `klv_tunnel_stream_open` has returned. Each later one holds whole frames, so a
/// host that cannot keep up may drop it.
typedef void (*klv_stream_cb)(void* context, uint64_t stream, const uint8_t* bytes, size_t length);
/// New addresses of bypassed domains, joined by ",", before the answer that holds them is written.
typedef void (*klv_learned_cb)(void* context, const char* addresses);

/// Null on failure, with the reason in `error` where that is not null. An unknown transport means UDP.
KLV_EXPORT klv_tunnel* klv_tunnel_start(const char* config, uint8_t transport, void* context,
                                        klv_write_cb write_cb, klv_log_cb log_cb, char* error,
                                        size_t error_size);

/// A tunnel over byte streams that the host supplies.
KLV_EXPORT klv_tunnel* klv_tunnel_start_stream(const char* config, void* context, klv_write_cb write_cb,
                                               klv_stream_cb stream_cb, klv_log_cb log_cb, char* error,
                                               size_t error_size);

/// Frees the handle, on which no other call may be in flight. No callback runs after it has returned.
KLV_EXPORT void klv_tunnel_stop(klv_tunnel* tunnel);

/// Queries for private names are answered before this returns, or refused over TCP; of the rest, only IPv4 is
/// carried.
KLV_EXPORT void klv_tunnel_send_packets(klv_tunnel* tunnel, const uint8_t* const* packets,
                                        const size_t* lengths, size_t count);

KLV_EXPORT void klv_tunnel_set_names(klv_tunnel* tunnel, const char* table);

/// `domains` is joined by ","; an empty text switches the learning off. Addresses come only from answers to
/// queries that went into the tunnel while the learning was on. No report for an earlier list comes after
/// this has returned.
KLV_EXPORT void klv_tunnel_set_bypass(klv_tunnel* tunnel, const char* domains, klv_learned_cb learned_cb);

KLV_EXPORT bool klv_tunnel_stats(klv_tunnel* tunnel, klv_stats* stats);
KLV_EXPORT int64_t klv_tunnel_last_handshake_ms(klv_tunnel* tunnel);

/// Announces a new connection to the node, in place of any earlier one. Gives its id, or 0 without an engine.
KLV_EXPORT uint64_t klv_tunnel_stream_open(klv_tunnel* tunnel);
/// Bytes from the node. It waits for nothing but the packet callback, once that is about a megabyte behind.
KLV_EXPORT void klv_tunnel_stream_input(klv_tunnel* tunnel, uint64_t stream, const uint8_t* bytes,
                                        size_t length);
KLV_EXPORT void klv_tunnel_stream_closed(klv_tunnel* tunnel, uint64_t stream);

#ifdef __cplusplus
}
#endif
