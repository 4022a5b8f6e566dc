#include "node/agent/server.h"

#include "core/proto/frame.h"
#include "node/agent/logger.h"

namespace klv::agent {
namespace {

namespace http = proto::http;
using node::after;
using node::Instant;
using node::Task;
using node::TcpStream;

/// Enough for a join or an ordinary sync, which are therefore never turned away.
constexpr size_t small_body = 16 << 10;
/// For all connections together.
constexpr size_t room_for_large_bodies = 4 * http::max_body_size;
constexpr size_t room_for_long_heads = http::max_body_size;

/// So that the members of one network leave room for the others.
constexpr size_t room_per_network = room_for_large_bodies / 4 * 3;
/// Beside the room above, for each network's owners alone, so that no member of any network keeps them out.
constexpr size_t room_for_owners = http::max_body_size;
constexpr size_t room_per_person = http::max_body_size;
/// Several people may share one address, but not take all the room between them.
constexpr size_t large_bodies_per_address = 2;
static_assert(large_bodies_per_address * http::max_body_size + room_per_person <= room_per_network);
constexpr size_t long_heads_per_address = room_for_long_heads / 4;

/// A large body that falls further behind this rate than its time to start is cut, so that nobody holds its
/// room with a trickle.
constexpr size_t least_bytes_per_second = 64 << 10;
constexpr std::chrono::seconds time_to_start{10};

/// As long as the front passes a connection through.
constexpr std::chrono::seconds write_time_limit{120};
constexpr std::chrono::seconds close_time_limit{5};

const std::string_view busy = "the server is busy; try again";

/// They wait for the disk and for each other, so their number does not follow that of the processors.
constexpr size_t handling_threads = 8;

/// Requests that change one network are taken in one after the other.
std::string line_of(const Target& target) {
  switch (target.kind) {
    using enum Target::Kind;
    case join:
    case sync:
    case tables: return target.network->to_hex();
    case adoption: return "adoption";
    case nothing: break;
  }
  return {};
}

Task<Result<>> read_more(TcpStream& connection, http::MessageReader& reader, Instant cut = node::never) {
  std::array<uint8_t, http::read_size> buffer;
  const auto count = co_await connection.read_some(buffer, std::min(after(http::read_time_limit), cut));
  if (!count && count.error().is(std::errc::timed_out))
    co_return fail("{}", node::Clock::now() >= cut ? "body too slow" : "timeout");
  if (!count) co_return fail(count.error());
  co_return reader.feed(ByteView(buffer).first(*count));
}

/// The front, on loopback, names its client; a local tool that names none is the loopback address, and anyone
/// else their own.
std::string client_of(const TcpStream& connection, const http::Head& head) {
  const auto peer = transport::SocketAddress::of_peer(connection.fd());
  if (!peer) return {};
  if (const auto named = http::header(head.headers, http::client_header); named && peer->is_loopback())
    return std::string(*named);
  return peer->ip();
}

struct Incoming {
  Request request;
  std::string client;
};

Task<Result<Incoming>> read_head(TcpStream& connection, http::MessageReader& reader) {
  while (!reader.head()) KLV_CO_TRY(co_await read_more(connection, reader));
  std::string client = client_of(connection, *reader.head());
  Request request = KLV_CO_TRY(Request::from_head(reader.take_head()));
  co_return Incoming{std::move(request), std::move(client)};
}

Response bad_request(const Error& error) {
  logger.debug(error.within("bad request").message);
  return not_found();
}

/// Who sends a large sync, as the room for bodies counts them.
struct Uploader {
  /// A person's devices share one part of the room, from wherever each of them sends.
  std::string person;
  /// The root, an admin, or a device of the person whom an admin put in without an invite, as a network's
  /// creator enters it: the owner's app signs with that device's key.
  bool owner = false;
};

Uploader uploader_of(const NodeCore& node, const NetworkId& network, const PublicKey& key) {
  Uploader uploader{fmt::format("{} key {}", network.to_hex(), key.to_base64())};
  const auto net = node.nets.find(network);
  if (net == node.nets.end() || !net->second.core.state()) return uploader;
  const netstate::State& state = *net->second.core.state();
  const auto device = state.devices.find(key);
  if (device == state.devices.end()) {
    const netstate::Role role = state.authority(key);
    uploader.owner = role == netstate::Role::root || role == netstate::Role::admin;
    return uploader;
  }
  const netstate::UserId& user = device->second.user;
  uploader.person = fmt::format("{} user {}", network.to_hex(), user.to_hex());
  // A person's id is the hash of the change that brought them in.
  const netstate::Change* entry = net->second.core.log().find(Hash{{user.bytes}});
  uploader.owner = entry && entry->as<netstate::AddDevice>();
  return uploader;
}

bool claim_room(Gauge::Claim& room, size_t size, size_t limit) {
  if (room.set(size) <= limit) return true;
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

/// What one request holds while its body comes.
struct Server::Room {
  Gauge::Claim body;
  Gauge::Claim head;
  std::optional<Holders::Claim> person;
  std::optional<Holders::Claim> network;
  /// In the owners' room of the network, in place of `network` and `body`.
  std::optional<Holders::Claim> owners;
  std::optional<Holders::Claim> address;
  /// The client's part of the room for long heads.
  std::optional<Holders::Claim> long_head;

  static void hold(std::optional<Holders::Claim>& into, std::optional<Holders::Claim> claim) {
    if (claim) into.emplace(*std::move(claim));
  }
  /// For a body that is not kept.
  void release() {
    body.set(0);
    head.set(0);
    person.reset();
    network.reset();
    owners.reset();
    address.reset();
    long_head.reset();
    admitted.reset();
    cut = node::never;
  }
  /// For a large body that is kept, the time by which that much of it must have come.
  Instant cut_for(size_t received) const {
    return *admitted + time_to_start +
           std::chrono::microseconds(received * 1'000'000 / least_bytes_per_second);
  }

  /// When a large body was given its room.
  std::optional<Instant> admitted;
  /// By when the next bytes of a large body must have come.
  Instant cut = node::never;
  /// The connection failed before the body could be judged: its answer is the refusal, at once.
  bool failed = false;
};

Task<> Server::serve(TcpStream connection) {
  Gauge::Claim in_flight(shared_.answers_in_flight);
  const Bytes answer = (co_await respond(connection, in_flight)).to_bytes();
  if (!co_await connection.write_all(answer, after(write_time_limit))) co_return;
  connection.shutdown_sending();
  co_await wait_for_close(connection);
}

Task<Response> Server::respond(TcpStream& connection, Gauge::Claim& in_flight) {
  // With room for the line in which the front names the client.
  http::MessageReader reader(http::max_head_size + http::client_line_size);
  auto incoming = co_await read_head(connection, reader);
  if (!incoming) co_return bad_request(incoming.error());
  Request& request = incoming->request;

  const BodyRoom kind =
      shared_.read([&](const NodeCore& node) { return node.body_room(request.path, unix_now()); });
  Room room{Gauge::Claim(body_bytes_), Gauge::Claim(head_bytes_)};
  // Someone who knows neither a network nor a share is answered alike whatever the body says.
  const bool may_keep = kind.kind != BodyRoom::Kind::none;
  auto refusal = may_keep ? co_await admit(connection, reader, kind, incoming->client, room) : std::nullopt;
  if (room.failed) co_return *std::move(refusal);
  if (refusal || !may_keep) {
    room.release();
    reader.discard_body();
  } else {
    reader.reserve_body();
  }

  while (!reader.complete()) {
    if (room.admitted) room.cut = room.cut_for(reader.body_so_far().size());
    if (const auto read = co_await read_more(connection, reader, room.cut); !read)
      co_return bad_request(read.error());
  }
  if (refusal) co_return *std::move(refusal);
  request.body = reader.take_body();

  // Claimed before the request has any effect, and kept only by those whom the node knows.
  in_flight.set(1);
  const std::string line =
      shared_.read([&](const NodeCore& node) { return line_of(node.target_of(request)); });
  Response response = co_await requests_.run(line, [&] { return shared_.handle(request); });
  if (response.status != 200) in_flight.set(0);
  co_return response;
}

Server::Server(Shared& shared)
    : shared_(shared),
      requests_(handling_threads),
      people_(room_per_person),
      networks_(room_per_network),
      owners_(room_for_owners),
      addresses_(large_bodies_per_address),
      long_heads_(long_heads_per_address) {}

Task<std::optional<Response>> Server::admit(TcpStream& connection, http::MessageReader& reader,
                                            const BodyRoom& kind, const std::string& client, Room& room) {
  using enum BodyRoom::Kind;
  const size_t size = reader.body_size();
  if (size <= small_body) co_return std::nullopt;
  if (kind.kind == small) co_return Response::text(413, "the request is too large");

  if (kind.kind == upload) {
    if (auto refused =
            co_await admit_upload(connection, reader, std::get<NetworkId>(kind.whose), client, room))
      co_return refused;
  } else {
    const std::string share = "share " + std::get<std::string>(kind.whose);
    Room::hold(room.person, people_.claim(share, size));
    Room::hold(room.network, networks_.claim(share, size));
  }
  Room::hold(room.address, addresses_.claim(client));
  if (!room.person || !room.address) co_return Response::text(503, busy);
  if (!room.owners && (!room.network || !claim_room(room.body, size, room_for_large_bodies)))
    co_return Response::text(503, busy);
  room.head.set(0);
  room.long_head.reset();
  room.admitted = node::Clock::now();
  co_return std::nullopt;
}

Task<std::optional<Response>> Server::admit_upload(TcpStream& connection, http::MessageReader& reader,
                                                   const NetworkId& network, const std::string& client,
                                                   Room& room) {
  // The signed head comes before the changes, and tells who sends them.
  const size_t size = reader.body_size();
  std::optional<size_t> head_size;
  while (!(head_size = proto::Credentials::size_in(reader.body_so_far())) ||
         reader.body_so_far().size() < *head_size) {
    if (head_size && *head_size > size) co_return Response::text(400, "truncated item");
    if (head_size && *head_size > small_body && !room.long_head) {
      Room::hold(room.long_head, long_heads_.claim(client, *head_size));
      if (!room.long_head || room.head.set(*head_size) > room_for_long_heads)
        co_return Response::text(503, busy);
    }
    if (const auto read = co_await read_more(connection, reader); !read) {
      room.failed = true;
      co_return bad_request(read.error());
    }
  }

  const auto parts = proto::unframe(reader.body_so_far().first(*head_size));
  if (!parts) co_return Response::text(400, parts.error().message);
  const auto credentials =
      proto::Credentials::from_parts(std::span(*parts).first<proto::Credentials::part_count>());
  if (!credentials) co_return Response::text(400, credentials.error().message);
  if (auto refused = shared_.read(
          [&](const NodeCore& node) { return node.refuses_upload(network, *credentials, unix_now()); }))
    co_return refused;
  const Uploader uploader =
      shared_.read([&](const NodeCore& node) { return uploader_of(node, network, credentials->key); });
  Room::hold(room.person, people_.claim(uploader.person, size));
  // Owners take their own room first; once another owner's body fills it, they share the members' room.
  if (uploader.owner) Room::hold(room.owners, owners_.claim(network.to_hex(), size));
  if (!room.owners) Room::hold(room.network, networks_.claim(network.to_hex(), size));
  co_return std::nullopt;
}

}  // namespace klv::agent
