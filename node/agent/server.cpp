#include "node/agent/server.h"

#include "node/agent/logger.h"

namespace klv::agent {
namespace {

namespace http = proto::http;
using node::after;
using node::Task;
using node::TcpStream;

/// As long as the front passes a connection through.
constexpr std::chrono::seconds write_time_limit{120};
constexpr std::chrono::seconds close_time_limit{5};

Task<Result<>> read_more(TcpStream& connection, http::MessageReader& reader) {
  std::array<uint8_t, http::read_size> buffer;
  const auto count = co_await connection.read_some(buffer, after(http::read_time_limit));
  if (!count) co_return count.error().is(std::errc::timed_out) ? fail("timeout") : fail(count.error());
  co_return reader.feed(ByteView(buffer).first(*count));
}

/// The client closes once it has the whole answer, and the front passes that on. Nothing else tells that the
/// answer has left the front.
Task<> wait_for_close(TcpStream& connection) {
  const node::Instant deadline = after(close_time_limit);
  std::array<uint8_t, 512> ignored;
  while (node::Clock::now() < deadline &&
         (co_await connection.read_some(ignored, deadline)).value_or(0) > 0) {
  }
}

}  // namespace

Task<> Server::serve(TcpStream connection) {
  Gauge::Claim in_flight(shared_.answers_in_flight);
  const Bytes answer = (co_await respond(connection, in_flight)).to_bytes();
  if (!co_await connection.write_all(answer, after(write_time_limit))) co_return;
  connection.shutdown_sending();
  co_await wait_for_close(connection);
}

Task<Response> Server::respond(TcpStream& connection, Gauge::Claim& in_flight) {
  Gauge::Claim buffered(buffered_);
  const auto request = co_await read_request(connection, buffered);
  if (!request) {
    logger.debug(request.error().within("bad request").message);
    const bool is_busy = request.error().is(std::errc::no_buffer_space);
    co_return is_busy ? Response::text(503, request.error().message) : not_found();
  }

  // Claimed before the request has any effect, and kept only by those whom the node knows.
  in_flight.set(1);
  Response response = shared_.handle(*request);
  if (response.status != 200) in_flight.set(0);
  co_return response;
}

Task<Result<Request>> Server::read_request(TcpStream& connection, Gauge::Claim& buffered) {
  http::MessageReader reader;
  while (!reader.head()) KLV_CO_TRY(co_await read_more(connection, reader));
  Request request = KLV_CO_TRY(Request::from_head(*reader.head()));

  // So someone who knows neither a network nor a share takes nothing of the shared buffer.
  if (!shared_.read([&](const NodeCore& node) { return node.has_route(request.path); }))
    reader.discard_body();

  while (!reader.complete()) {
    KLV_CO_TRY(co_await read_more(connection, reader));
    if (reader.buffered() > free_buffer && buffered.set(reader.buffered() - free_buffer) > shared_buffer) {
      co_return fail(
          Error{"the server is busy; try again", std::make_error_code(std::errc::no_buffer_space)});
    }
  }
  request.body = reader.take_body();
  co_return request;
}

}  // namespace klv::agent
