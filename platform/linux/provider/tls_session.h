#pragma once

#include <atomic>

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
  /// Sends what the socket takes. One thread at a time.
  Result<> flush();
  /// What is sealed and not yet sent. From any thread.
  size_t backlog() const { return sealedSize_ + outgoingSize_; }
  /// Whether records are sealed that no `flush` has yet taken. From any thread.
  bool hasUntaken() const { return sealedSize_ > 0; }

 private:
  explicit TlsSession(int socket) : socket_(socket) {
    // Room for the most that senders leave, so that neither buffer moves while the two are handed to and fro.
    sealed_.reserve(roomForRecords);
    outgoing_.reserve(roomForRecords);
  }

  static constexpr size_t roomForRecords = 256 << 10;

  bio_st* makeMemoryBio();
  Result<bool> pull();
  bool decrypt(MutableByteView buffer, Received& received);

  const int socket_;

  /// For every call into OpenSSL, and for the records that it has made.
  BriefMutex library_;
  ssl_st* ssl_ = nullptr;
  Bytes sealed_;
  std::atomic<size_t> sealedSize_ = 0;

  // The reader's.
  Bytes inbox_ = Bytes(128 << 10);
  ByteView unread_;
  bool isAtEnd_ = false;

  /// The flusher's.
  Bytes outgoing_;
  std::atomic<size_t> outgoingSize_ = 0;
};

}  // namespace klv::platform
