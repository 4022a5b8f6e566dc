#include "node/fronts/web_server.h"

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
Task<> read_head(TlsStream& client, Bytes& head, Duration each_read) {
  std::array<uint8_t, head_read_size> piece;
  while (!tls_front::has_end_of_head(head) && head.size() < max_head) {
    const size_t count = (co_await client.read_some(piece, after(each_read))).value_or(0);
    if (count == 0) break;
    append(head, ByteView(piece).first(count));
  }
}

Task<Result<>> copy(auto& from, auto& to, Instant deadline) {
  Bytes piece(copy_size);
  while (true) {
    const size_t count = KLV_CO_TRY(co_await from.read_some(piece, deadline));
    if (count == 0) co_return Result<>();
    KLV_CO_TRY(co_await to.write_all(ByteView(piece).first(count), deadline));
  }
}

/// A failure here leaves the other direction alone: the agent may have refused the request without reading it
/// all, and its answer says why.
Task<> pass_request(TlsStream& client, TcpStream& agent, Instant deadline) {
  std::ignore = co_await copy(client, agent, deadline);
  agent.shutdown_sending();
}

Task<> pass_answer(TcpStream& agent, TlsStream& client, Instant deadline) {
  Result<> passed = co_await copy(agent, client, deadline);
  if (passed) passed = co_await client.close(deadline);
  if (passed) co_return;
  client.tcp().readiness().interrupt();
  agent.readiness().interrupt();
}

Task<Result<>> pass_through(TlsStream& client, TcpStream& agent, ByteView head, Instant deadline) {
  KLV_CO_TRY(co_await agent.write_all(head, deadline));
  co_await join(pass_request(client, agent, deadline), pass_answer(agent, client, deadline));
  co_return Result<>();
}

Task<Result<>> send_error_page(TlsStream& client, std::string_view status, Instant deadline) {
  KLV_CO_TRY(client.queue(bytes_of(response(status, page(status)))));
  co_return co_await client.close(deadline);
}

}  // namespace

Task<Result<>> serve(TlsStream& client, Bytes received, const transport::SocketAddress& agent,
                     const Limits& limits) {
  co_await read_head(client, received, limits.web_exchange);
  const bool has_method = tls_front::has_method(received);
  // The agent answers what it does not serve with the 404 page, so a request that the web server would
  // refuse for its method alone must never reach it: "/_klv/" would stand out from every other path.
  if (has_method && tls_front::is_for_agent(received)) {
    auto connection = co_await TcpStream::connect(agent, after(limits.agent_connect));
    if (connection)
      co_return co_await pass_through(client, *connection, received, after(limits.pass_through));
  }
  const std::string_view status = has_method ? not_found : bad_request;
  co_return co_await send_error_page(client, status, after(limits.web_exchange));
}

}  // namespace klv::fallback
