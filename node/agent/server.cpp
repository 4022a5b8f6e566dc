#include "node/agent/server.h"

#include "node/agent/logger.h"

namespace klv::agent {
namespace {

namespace http = proto::http;
using node::after;
using node::Task;
using node::TcpStream;

/// Enough for a join or an ordinary sync, which are therefore never turned away.
constexpr size_t small_body = 16 << 10;
/// For all connections together.
constexpr size_t room_for_large_bodies = 4 * http::max_body_size;

/// As long as the front passes a connection through.
constexpr std::chrono::seconds write_time_limit{120};
constexpr std::chrono::seconds close_time_limit{5};

Task<Result<>> read_more(TcpStream& connection, http::MessageReader& reader) {
  std::array<uint8_t, http::read_size> buffer;
  const auto count = co_await connection.read_some(buffer, after(http::read_time_limit));
  if (!count) co_return count.error().is(std::errc::timed_out) ? fail("timeout") : fail(count.error());
  co_return reader.feed(ByteView(buffer).first(*count));
}

Task<Result<Request>> read_head(TcpStream& connection, http::MessageReader& reader) {
  while (!reader.head()) KLV_CO_TRY(co_await read_more(connection, reader));
  co_return Request::from_head(reader.take_head());
}

Response bad_request(const Error& error) {
  logger.debug(error.within("bad request").message);
  return not_found();
}

bool claim_room(Gauge::Claim& room, size_t body_size) {
  if (body_size <= small_body || room.set(body_size) <= room_for_large_bodies) return true;
  room.set(0);
  return false;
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
  http::MessageReader reader;
  auto request = co_await read_head(connection, reader);
  if (!request) co_return bad_request(request.error());

  // Someone who knows neither a network nor a share gets no room at all, and so cannot crowd others out.
  Gauge::Claim room(body_bytes_);
  const bool has_route = shared_.read([&](const NodeCore& node) { return node.has_route(request->path); });
  const bool keeps_body = has_route && claim_room(room, reader.body_size());
  if (keeps_body) {
    reader.reserve_body();
  } else {
    reader.discard_body();
  }

  while (!reader.complete()) {
    if (const auto read = co_await read_more(connection, reader); !read) co_return bad_request(read.error());
  }
  if (has_route && !keeps_body) co_return Response::text(503, "the server is busy; try again");
  request->body = reader.take_body();

  // Claimed before the request has any effect, and kept only by those whom the node knows.
  in_flight.set(1);
  Response response = shared_.handle(*request);
  if (response.status != 200) in_flight.set(0);
  co_return response;
}

}  // namespace klv::agent
