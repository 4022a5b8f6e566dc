#include "core/engine/tunnel.h"

#include <poll.h>

#include "core/engine/batch.h"
#include "core/engine/ip_packet.h"
#include "core/engine/thread.h"
#include "core/engine/tls_dialer.h"
#include "core/engine/udp_carrier.h"

namespace klv::engine {
namespace {

using namespace std::chrono_literals;
using wireguard::Moment;

constexpr auto tick_interval = 250ms;
constexpr auto keep_open = 25s;

}  // namespace

Result<std::unique_ptr<Tunnel>> Tunnel::start(const config::TunnelConfig& config, Transport transport,
                                              Host host) {
  if (transport != Transport::udp && !(config.peer.tls && config.interface.obfuscation))
    return fail("TLS needs TlsEndpoint/TlsServerName/TlsPin and obfuscation params");
  auto handshake = wireguard::Handshake::between(config.interface.private_key, config.peer.public_key);
  if (!handshake) return fail("`PublicKey` is {}", handshake.error());
  Waker waker = KLV_TRY(Waker::create());

  std::unique_ptr<Tunnel> tunnel(new Tunnel(*std::move(handshake), std::move(host), std::move(waker)));
  KLV_TRY(tunnel->attach_carrier(config, transport));
  tunnel->thread_ = start_thread("klv-tunnel", std::bind_front(&Tunnel::run, tunnel.get()));
  return tunnel;
}

Tunnel::Tunnel(wireguard::Handshake handshake, Host host, Waker waker)
    : host_(std::move(host)),
      waker_(std::move(waker)),
      peer_(std::move(handshake), {.keep_open = keep_open}),
      pipeline_(peer_, {.transmit = std::bind_front(&Tunnel::transmit, this),
                        .deliver = std::bind_front(&Tunnel::deliver, this),
                        .answer_due = [this] { waker_.wake(); }}) {
  // Even before there is a path: handshakes that go unanswered are what makes the carrier look for one.
  peer_.start_over(Moment::now().uptime);
}

Tunnel::~Tunnel() = default;

Result<> Tunnel::attach_carrier(const config::TunnelConfig& config, Transport transport) {
  const Inlet inlet = std::bind_front(&Pipeline::receive, &pipeline_);
  const auto& params = config.interface.obfuscation;
  const auto attach_streams = [&](StreamSink sink) {
    auto streams = std::make_unique<StreamCarrier>(*params, std::move(sink), inlet, host_.log, waker_);
    StreamCarrier* attached = streams.get();
    carrier_ = std::move(streams);
    return attached;
  };

  switch (transport) {
    case Transport::udp:
      carrier_ = std::make_unique<UdpCarrier>(config.peer.endpoint, params, inlet, host_.log);
      reads_carrier_ = true;
      break;
    case Transport::host_stream: host_streams_ = attach_streams(host_.stream); break;
    case Transport::tls: {
      Waker waker = KLV_TRY(Waker::create());
      dialer_ = std::make_unique<TlsDialer>(*config.peer.tls, host_.log, std::move(waker));
      StreamCarrier* streams = attach_streams(std::bind_front(&TlsDialer::write, dialer_.get()));
      dialer_thread_ =
          start_thread("klv-tls", std::bind_front(&TlsDialer::run, dialer_.get(), std::ref(*streams)));
    }
  }
  return {};
}

void Tunnel::send(std::span<const ByteView> packets) {
  Batch<ByteView> outgoing(packets.size());
  std::vector<Bytes> replies, released;
  for (const ByteView packet : packets) {
    const auto segment = Segment::of(packet);
    if (segment && segment->protocol == Segment::Protocol::tcp && segment->destination_port == dns::port) {
      send_to_dns_over_tcp(*segment, packet, *outgoing, replies, released);
      continue;
    }
    if ((segment && names_.intercept(*segment, replies)) || !is_ipv4(packet)) continue;
    outgoing->push_back(packet);
    if (segment) bypass_.note_query(*segment);
  }
  if (!replies.empty()) host_.write(std::vector<ByteView>(replies.begin(), replies.end()));
  if (outgoing->empty()) return;
  pipeline_.send(*outgoing);
  if (outgoing->size() == 1 && outgoing->front().size() <= AnswerWait::lone_size && reads_carrier_ &&
      wakefulness_.asleep())
    stay_awake();
}

void Tunnel::stay_awake() {
  const auto now = AnswerWait::Clock::now();
  const auto wait = answers_.sent(now);
  if (wait.count() > 0 && wakefulness_.stay_awake_until(now + wait)) waker_.wake();
}

void Tunnel::send_to_dns_over_tcp(const Segment& segment, ByteView packet,
                                  std::pmr::vector<ByteView>& outgoing, std::vector<Bytes>& replies,
                                  std::vector<Bytes>& released) {
  TcpQueries::Step step = tcp_queries_.take(segment, packet);
  if (step.reset) replies.push_back(*std::move(step.reset));
  for (const Bytes& query : step.queries) bypass_.note_query(segment, query);
  if (!is_ipv4(packet)) return;
  // Moved, their bytes stay where they are.
  for (Bytes& held : step.released) outgoing.push_back(released.emplace_back(std::move(held)));
  if (step.passes) outgoing.push_back(packet);
}

void Tunnel::transmit(wireguard::OutgoingBatch& batch) {
  const std::lock_guard lock(carrier_mutex_);
  const Uptime now = Moment::now().uptime;
  if (carrier_->begin_batch()) {
    peer_.start_over(now);
    waker_.wake();
  }
  peer_.transmit(batch, *carrier_);
  carrier_->end_batch(now);
}

void Tunnel::deliver(std::span<const ByteView> packets) {
  bypass_.inspect(packets);
  host_.write(packets);
}

void Tunnel::run(std::stop_token stop) {
  const std::stop_callback on_stop(stop, [&] { waker_.wake(); });
  Uptime tick_at{};
  while (!stop.stop_requested()) {
    const Uptime now = Moment::now().uptime;
    if (now >= tick_at) {
      tick();
      tick_at = now + tick_interval;
    }
    const bool sleeps = wakefulness_.may_sleep(AnswerWait::Clock::now());
    const auto [woken, ready] = waker_.wait(sleeps ? tick_at - now : Uptime(), carrier_->fd(), POLLIN);
    wakefulness_.woke();
    if (ready) {
      if (answers_.received(AnswerWait::Clock::now())) wakefulness_.end();
      carrier_->read();
    }
    if (woken) tick_at = {};
  }
}

void Tunnel::tick() {
  const auto counters = peer_.counters(), before = std::exchange(seen_, counters);
  const bool unanswered = counters.unanswered > before.unanswered;
  if (unanswered && before.unanswered == 0)
    host_.log(LogLevel::error, "the node does not answer the handshake");
  if (counters.last_handshake != before.last_handshake && (!before.last_handshake || before.unanswered > 0))
    host_.log(LogLevel::info, "handshake completed");

  {
    const std::lock_guard lock(carrier_mutex_);
    const Uptime now = Moment::now().uptime;
    carrier_->tick(now, unanswered);
    // Asked before the next batch is staged, so that this one makes itself heard on a new path.
    if (carrier_->begin_batch()) peer_.start_over(now);
  }
  pipeline_.send({});
}

void Tunnel::set_names(std::string_view table) {
  auto names = config::NamesTable::parse(table);
  host_.log(LogLevel::info, fmt::format("names: {} entries", names.addresses.size()));
  names_.set_table(std::move(names));
}

Tunnel::Stats Tunnel::stats() const {
  const auto counters = peer_.counters();
  Stats stats{.rx_bytes = counters.rx_bytes, .tx_bytes = counters.tx_bytes};
  if (counters.last_handshake) stats.since_handshake = Moment::now().uptime - *counters.last_handshake;
  return stats;
}

}  // namespace klv::engine
