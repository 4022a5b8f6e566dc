#pragma once

#include <chrono>
#include <cstddef>

namespace klv::node {

/// How long the fronts wait and how much they take on. Only tests use other values than these.
struct Limits {
  using Duration = std::chrono::nanoseconds;
  using Seconds = std::chrono::seconds;

  size_t udp_sessions = 4096;
  Duration udp_idle = Seconds(180);

  /// Of every kind together, from the moment that they are accepted.
  size_t tls_connections = 4096;
  /// Those of one address that have not shown a token. A careful web server bounds them too.
  size_t unproven_per_address = 256;
  Duration handshake = Seconds(10);
  /// For all the reads that it takes to tell a client from a stranger.
  Duration sniffing = Seconds(10);
  /// For each read of a request's head, and for the error page.
  Duration web_exchange = Seconds(10);
  /// For all of a request's head, from the end of the handshake, however slowly its bytes come.
  Duration head = Seconds(20);
  Duration agent_connect = Seconds(5);
  Duration pass_through = Seconds(120);

  /// Between two frames from a tunnel's client.
  Duration client_silence = Seconds(90);
  /// The node sends chaff after a silence of its own that is drawn between these.
  Duration min_chaff_pause = Seconds(4);
  Duration max_chaff_pause = Seconds(20);
};

}  // namespace klv::node
