#pragma once

#include <memory>
#include <thread>

#include "core/base/answer_wait.h"
#include "core/base/wakefulness.h"
#include "core/config/tunnel_config.h"
#include "core/engine/bypass_learner.h"
#include "core/engine/name_answers.h"
#include "core/engine/pipeline.h"
#include "core/engine/stream_carrier.h"
#include "core/engine/tcp_queries.h"

namespace klv::engine {

class TlsDialer;

enum class Transport { udp, tls, host_stream };

/// A running tunnel to one node. Its calls are for any thread; once it is destroyed, it calls its host no
/// more.
///
/// Packets go through a `Pipeline` between the host and a `Carrier`. The tunnel's own thread reads the UDP
/// socket, runs the timers and answers handshakes.
class Tunnel {
 public:
  struct Stats {
    std::optional<Uptime> since_handshake;
    uint64_t rx_bytes = 0;
    uint64_t tx_bytes = 0;
  };

  static Result<std::unique_ptr<Tunnel>> start(const config::TunnelConfig& config, Transport transport,
                                               Host host);
  ~Tunnel();

  /// Queries for private names are answered before this returns, or refused over TCP; of the rest, only IPv4
  /// is carried.
  void send(std::span<const ByteView> packets);

  void set_names(std::string_view table);
  BypassLearner& bypass() { return bypass_; }
  /// Null unless the host supplies the streams.
  StreamCarrier* host_streams() const { return host_streams_; }

  Stats stats() const;

 private:
  Tunnel(wireguard::Handshake handshake, Host host, Waker waker);

  Result<> attach_carrier(const config::TunnelConfig& config, Transport transport);
  void run(std::stop_token stop);
  void tick();
  void send_to_dns_over_tcp(const Segment& segment, ByteView packet, std::pmr::vector<ByteView>& outgoing,
                            std::vector<Bytes>& replies, std::vector<Bytes>& released);
  void transmit(wireguard::OutgoingBatch& batch);
  void deliver(std::span<const ByteView> packets);
  void stay_awake();

  const Host host_;
  const Waker waker_;
  NameAnswers names_;
  TcpQueries tcp_queries_{&NameAnswers::is_private_query};
  BypassLearner bypass_;
  wireguard::Peer peer_;

  /// For the carrier's sending side. Whoever receives never takes it.
  std::mutex carrier_mutex_;
  std::unique_ptr<TlsDialer> dialer_;
  std::unique_ptr<Carrier> carrier_;
  StreamCarrier* host_streams_ = nullptr;

  /// The tunnel thread's: the counters at the last tick.
  wireguard::Peer::Counters seen_;

  /// Whether the tunnel thread reads the carrier, and so may stay awake for the answer to a lone packet.
  bool reads_carrier_ = false;
  AnswerWait answers_;
  Wakefulness wakefulness_;

  // Last, so that their threads have ended before anything else goes.
  Pipeline pipeline_;
  std::jthread dialer_thread_;
  std::jthread thread_;
};

}  // namespace klv::engine
