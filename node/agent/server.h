#pragma once

#include "node/agent/holders.h"
#include "node/agent/request_queue.h"
#include "node/agent/shared.h"
#include "node/common/tcp_stream.h"

namespace klv::agent {

/// Answers one request on each connection.
///
/// Anyone's body may be small. A larger one is kept only for those whom the node knows by what the request
/// itself proves before its body: the signed head of a sync whose key may upload, or the path of an open
/// share. Strangers, guests and the crowds that they may send therefore cannot take the room that members
/// need; neither one person, whatever devices and addresses they use, nor one client's address, nor one
/// network can take it all either; each network's owners have a room of their own besides, which the members
/// of no network can take; and a large body that falls behind a least rate is cut.
class Server {
 public:
  explicit Server(Shared& shared);

  node::Task<> serve(node::TcpStream connection);

 private:
  struct Room;

  node::Task<Response> respond(node::TcpStream& connection, Gauge::Claim& in_flight);
  /// Reads enough of the body to decide. Gives the answer for a body that is not kept.
  node::Task<std::optional<Response>> admit(node::TcpStream& connection, proto::http::MessageReader& reader,
                                            const BodyRoom& kind, const std::string& client, Room& room);
  node::Task<std::optional<Response>> admit_upload(node::TcpStream& connection,
                                                   proto::http::MessageReader& reader,
                                                   const NetworkId& network, const std::string& client,
                                                   Room& room);

  Shared& shared_;
  RequestQueue requests_;
  Gauge body_bytes_;
  /// For the signed heads whose lists of hashes are too long for a small body, before their signers are
  /// checked: the only room that strangers can take, and none that members' uploads need.
  Gauge head_bytes_;
  /// Bytes of large bodies of each person, key or share.
  Holders people_;
  /// Bytes of large bodies to each network, or through each share.
  Holders networks_;
  /// Bytes of large bodies of each network's owners, which only they take.
  Holders owners_;
  /// Large bodies from each client's address.
  Holders addresses_;
  /// Bytes of long heads from each client's address.
  Holders long_heads_;
};

}  // namespace klv::agent
