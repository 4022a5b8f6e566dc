#pragma once

#include "platform/provider/tls_connection.h"

struct ssl_st;

namespace klv::platform {

/// A client's TLS over a socket that does not block. Records are gathered and leave in one system call.
/// Not for several threads at once.
class TlsSession {
 public:
  /// `parameters` and `socket` outlive the session.
  static Result<std::unique_ptr<TlsSession>> begin(const TlsParameters& parameters, int socket);

  TlsSession(const TlsSession&) = delete;
  ~TlsSession();

  /// Goes on as far as it can; true when the handshake is complete.
  Result<bool> shakeHands();

  struct Received {
    size_t size = 0;
    /// What came after those bytes.
    bool isEnd = false;
    std::optional<Error> error;
  };
  /// Only a full buffer leaves something behind that the socket will not announce.
  Received read(MutableByteView buffer);

  /// Seals the bytes, for `flush`.
  Result<> write(ByteView bytes);
  /// Sends what the socket takes.
  Result<> flush();
  size_t backlog() const { return outgoing_.size(); }

 private:
  explicit TlsSession(int socket) : socket_(socket) {}

  int socket_;
  ssl_st* ssl_ = nullptr;
  Bytes outgoing_;
};

}  // namespace klv::platform
