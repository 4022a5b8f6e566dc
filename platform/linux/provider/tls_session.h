#pragma once

#include "platform/linux/provider/brief_mutex.h"
#include "platform/provider/tls_connection.h"

struct bio_st;
struct ssl_st;

namespace klv::platform {

/// A client's TLS over a socket that does not block. OpenSSL works on memory, so that many records share one
/// system call, and so that one thread may read while another writes and flushes.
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
    /// The protocol itself has something to say, for `flush`.
    bool owesAnswer = false;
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

  bio_st* makeMemoryBio();
  Result<bool> pull();
  bool decrypt(MutableByteView buffer, Received& received);

  const int socket_;

  /// For every call into OpenSSL, and for the records that it has made.
  BriefMutex library_;
  ssl_st* ssl_ = nullptr;
  Bytes sealed_;

  // The reader's.
  Bytes inbox_ = Bytes(128 << 10);
  ByteView unread_;
  bool isAtEnd_ = false;

  /// The writer's.
  Bytes outgoing_;
};

}  // namespace klv::platform
