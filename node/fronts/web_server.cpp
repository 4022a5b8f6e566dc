#include "node/fronts/web_server.h"

#include "core/proto/http.h"
#include "node/common/fallback.h"
#include "node/fronts/first_bytes.h"

namespace klv::fallback {
namespace {

using namespace node;
using tls_front::TlsStream;

constexpr size_t max_head = 16384;
constexpr size_t head_read_size = 1024;
constexpr size_t copy_size = 16384;

/// However the reading ends, the answer goes by what is there.
Task<> read_head(TlsStream& client, Bytes& head, Duration each_read, Instant deadline) {
  std::array<uint8_t, head_read_size> piece;
  while (!tls_front::has_end_of_head(head) && head.size() < max_head) {
    const size_t count = (co_await client.read_some(piece, std::min(after(each_read), deadline))).value_or(0);
    if (count == 0) break;
    append(head, ByteView(piece).first(count));
  }
}

/// Whether all of the body that the head declared has come, and gone on to the `agent` if there is one. A
/// client that is silent for longer than one read may wait, or that closes first, never finished its request.
Task<bool> read_body(TlsStream& client, size_t to_come, TcpStream* agent, Duration each_read,
                     Instant deadline) {
  Bytes piece(copy_size);
  while (to_come > 0) {
    const size_t count = (co_await client.read_some(piece, std::min(after(each_read), deadline))).value_or(0);
    if (count == 0) co_return false;
    if (agent && !co_await agent->write_all(ByteView(piece).first(count), deadline)) co_return false;
    to_come -= std::min(count, to_come);
  }
  co_return true;
}

Task<Result<>> copy(auto& from, auto& to, Instant deadline) {
  Bytes piece(copy_size);
  while (true) {
    const size_t count = KLV_CO_TRY(co_await from.read_some(piece, deadline));
    if (count == 0) co_return Result<>();
    KLV_CO_TRY(co_await to.write_all(ByteView(piece).first(count), deadline));
  }
}

/// What the two directions of a pass-through tell each other. Both run on one thread.
struct Exchange {
  /// The agent has begun its answer, which then stands, even before the request has ended.
  bool answered = false;
  /// The client never finished its request, which the web server answers instead of the agent.
  bool unfinished = false;
};

/// A failure after the body leaves the other direction alone: the agent may have refused the request
/// without reading it all, and its answer says why.
Task<> pass_request(TlsStream& client, TcpStream& agent, size_t to_come, Duration each_read, Instant deadline,
                    Exchange& exchange) {
  const bool finished = co_await read_body(client, to_come, &agent, each_read, deadline);
  if (!finished && !exchange.answered) {
    exchange.unfinished = true;
    agent.readiness().interrupt();
    co_return;
  }
  if (finished) std::ignore = co_await copy(client, agent, deadline);
  agent.shutdown_sending();
}

/// Stops before it passes on anything of an answer to a request that the client never finished.
Task<Result<>> copy_answer(TcpStream& agent, TlsStream& client, Instant deadline, Exchange& exchange) {
  Bytes piece(copy_size);
  while (true) {
    const Result<size_t> count = co_await agent.read_some(piece, deadline);
    if (exchange.unfinished) co_return Result<>();
    if (KLV_CO_TRY(count) == 0) co_return co_await client.close(deadline);
    exchange.answered = true;
    KLV_CO_TRY(co_await client.write_all(ByteView(piece).first(*count), deadline));
  }
}

Task<> pass_answer(TcpStream& agent, TlsStream& client, Instant deadline, Exchange& exchange) {
  if (co_await copy_answer(agent, client, deadline, exchange)) co_return;
  client.tcp().readiness().interrupt();
  agent.readiness().interrupt();
}

/// False if the client never finished its request.
Task<Result<bool>> pass_through(TlsStream& client, TcpStream& agent, ByteView head, size_t to_come,
                                const Limits& limits, Instant deadline) {
  KLV_CO_TRY(co_await agent.write_all(head, deadline));
  Exchange exchange;
  co_await join(pass_request(client, agent, to_come, limits.web_exchange, deadline, exchange),
                pass_answer(agent, client, deadline, exchange));
  co_return !exchange.unfinished;
}

/// Whether the agent had the whole request to answer. If not, the body has been read as far as the client
/// sent it, and the web server answers.
Task<Result<bool>> answered_by_agent(TlsStream& client, ByteView received, size_t to_come,
                                     const transport::SocketAddress& agent, const Limits& limits,
                                     Instant deadline) {
  // The agent sees every request come from loopback, and bounds what one client holds by the address named.
  const auto from = transport::SocketAddress::of_peer(client.tcp().fd());
  if (from && tls_front::is_for_agent(received)) {
    if (auto connection = co_await TcpStream::connect(agent, after(limits.agent_connect))) {
      const Bytes named = proto::http::naming_client(received, from->ip());
      co_return co_await pass_through(client, *connection, named, to_come, limits, deadline);
    }
  }
  co_await read_body(client, to_come, nullptr, limits.web_exchange, deadline);
  co_return false;
}

Task<Result<>> send_error_page(TlsStream& client, std::string_view status, Instant deadline) {
  KLV_CO_TRY(client.queue(bytes_of(response(status, page(status)))));
  co_return co_await client.close(deadline);
}

}  // namespace

Task<Result<>> serve(TlsStream& client, Bytes received, const transport::SocketAddress& agent,
                     const Limits& limits, Instant head_deadline) {
  co_await read_head(client, received, limits.web_exchange, head_deadline);
  const bool has_method = tls_front::has_method(received);
  // The web server takes the body that a whole request declares before it answers. Only such a request
  // reaches the agent, and only with a method that the web server would take, since the agent answers what
  // it does not serve with the same 404 page: a prober sees the same bytes, as soon, under "/_klv/" as
  // elsewhere.
  if (const auto to_come = has_method ? tls_front::body_to_come(received) : std::nullopt) {
    const Instant deadline = after(limits.pass_through);
    if (KLV_CO_TRY(co_await answered_by_agent(client, received, *to_come, agent, limits, deadline)))
      co_return Result<>();
  }
  co_return co_await send_error_page(client, has_method ? not_found : bad_request,
                                     after(limits.web_exchange));
}

}  // namespace klv::fallback
