#pragma once

#include "core/base/unique_fd.h"
#include "core/config/tunnel_config.h"
#include "core/transport/openssl.h"

namespace klv::engine {

/// A non-blocking TLS connection to a node's front, for one thread.
class TlsConnection {
 public:
  /// Begins to connect.
  static Result<TlsConnection> open(const transport::SocketAddress& address, const config::TlsFront& front);

  /// True once the node has shown the pinned certificate; nothing may be written before.
  Result<bool> handshake();
  /// These give the number of bytes moved, which is 0 when they would have to wait. After that, `write` has
  /// to be given the same bytes again.
  Result<size_t> read(MutableByteView into);
  Result<size_t> write(ByteView bytes);

  int fd() const { return socket_.get(); }
  /// The `poll` events that the calls since the last `take_awaited` have been waiting for.
  short take_awaited() { return std::exchange(awaited_, 0); }

 private:
  TlsConnection(UniqueFd socket, transport::OpenSslPtr<SSL> session)
      : socket_(std::move(socket)), session_(std::move(session)) {}

  Result<size_t> progress(int result);

  UniqueFd socket_;
  transport::OpenSslPtr<SSL> session_;
  short awaited_ = 0;
};

}  // namespace klv::engine
