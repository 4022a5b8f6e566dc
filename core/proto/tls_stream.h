#pragma once

#include "core/proto/timed_socket.h"
#include "core/transport/openssl.h"

namespace klv::proto {

/// The client's end of TLS. The session talks to memory, so that all waiting is the socket's.
///
/// A close without notice counts as the end: the caller must be able to tell a whole answer from a part.
class TlsStream {
 public:
  static Result<TlsStream> over(TimedSocket& socket, transport::OpenSslPtr<SSL> session);

  Result<> handshake();
  /// Whether that is why the handshake failed.
  bool refused_certificate() const;

  Result<> write(ByteView bytes);
  /// The filled start of `buffer`: empty once the server has closed.
  Result<ByteView> read(MutableByteView buffer);

 private:
  TlsStream(TimedSocket& socket, transport::OpenSslPtr<SSL> session)
      : socket_(socket), session_(std::move(session)) {}

  /// Repeats an OpenSSL call until it has had all the input that it needs. 0 is the end of the stream.
  Result<int> complete(const std::function<int()>& call);
  Result<> send_pending();
  Result<> receive_more();

  TimedSocket& socket_;
  transport::OpenSslPtr<SSL> session_;
};

}  // namespace klv::proto
