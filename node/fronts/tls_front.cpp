#include "node/fronts/tls_front.h"

#include "node/common/log.h"
#include "node/fronts/first_bytes.h"
#include "node/fronts/places.h"
#include "node/fronts/tls_tunnel.h"
#include "node/fronts/upstream_socket.h"
#include "node/fronts/web_server.h"

namespace klv::tls_front {
namespace {

using namespace node;
using transport::token_size;

constexpr Logger logger("klv_node::tls_front");

constexpr size_t sniff_read_size = 512;

/// What the accept loop shares with the connections.
struct Front {
  explicit Front(Config config)
      : config(std::move(config)),
        places(this->config.limits.tls_connections, this->config.limits.unproven_per_address) {}

  const Config config;
  Places places;
};

/// Enough bytes to decide by; nothing when the client closed first.
Task<Result<std::optional<Bytes>>> sniff(TlsStream& client, Instant deadline) {
  Bytes received;
  std::array<uint8_t, sniff_read_size> piece;
  while (!can_decide(received)) {
    const size_t count = KLV_CO_TRY(co_await client.read_some(piece, deadline));
    if (count == 0) co_return std::nullopt;
    append(received, ByteView(piece).first(count));
  }
  co_return received;
}

Task<Result<>> handle(TcpStream tcp, std::unique_ptr<Places::Place> taken, const Config& config) {
  TlsStream client(std::move(tcp));
  // Given back before the descriptor is closed.
  const std::unique_ptr<Places::Place> place = std::move(taken);
  KLV_CO_TRY(co_await client.handshake(config.tls.context(), after(config.limits.handshake)));
  const Instant head_deadline = after(config.limits.head);
  std::optional<Bytes> received = KLV_CO_TRY(co_await sniff(client, after(config.limits.sniffing)));
  if (!received) co_return Result<>();

  const ByteView first = *received;
  if (first.size() >= token_size && known_token(config.tokens, first.first(token_size))) {
    logger.debug("tls tunnel");
    place->prove();
    auto upstream = KLV_CO_TRY(upstream_socket(config.upstream));
    co_return co_await run_tunnel(client, copy_of(first.subspan(token_size)), std::move(upstream),
                                  config.limits);
  }
  logger.debug("not a client, serving fallback");
  co_return co_await fallback::serve(client, std::move(*received), config.agent, config.limits,
                                     head_deadline);
}

Task<> serve_connection(TcpStream tcp, std::unique_ptr<Places::Place> place, std::shared_ptr<Front> front) {
  const Result<> result = co_await handle(std::move(tcp), std::move(place), front->config);
  if (!result) logger.debug("tls conn ended", {{"e", result.error()}});
}

}  // namespace

Task<Result<>> run(Runtime& runtime, TcpListener listener, Config config) {
  const auto front = std::make_shared<Front>(std::move(config));
  logger.info("tls front up", {{"listen", listener.address()}});
  co_return co_await listener.accept_loop([&](TcpStream tcp) {
    const auto from = transport::SocketAddress::of_peer(tcp.fd());
    if (!from) return;
    if (auto place = front->places.enter(tcp.fd(), from->ip()))
      runtime.spawn(serve_connection(std::move(tcp), std::move(place), front));
  });
}

}  // namespace klv::tls_front
