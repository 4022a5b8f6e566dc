#pragma once

#include <openssl/bio.h>

#include "core/transport/openssl.h"
#include "node/common/tcp_stream.h"

namespace klv::tls_front {

/// The server's end of a TLS connection. OpenSSL works on memory here, so that any number of records share
/// one system call. One task may read while another, joined with it, writes.
class TlsStream {
 public:
  explicit TlsStream(node::TcpStream tcp) : tcp_(std::move(tcp)) {}
  TlsStream(const TlsStream&) = delete;

  node::Task<Result<>> handshake(SSL_CTX& context, node::Instant deadline);

  /// None after the client's close notification.
  node::Task<Result<size_t>> read_some(MutableByteView into, node::Instant deadline);
  node::Task<Result<>> write_all(ByteView bytes, node::Instant deadline);
  /// Sends the close notification, and ends the sending direction.
  node::Task<Result<>> close(node::Instant deadline);

  /// Reads the socket once, into a buffer that is only lent: use it up with `try_read` before the next wait.
  Result<> pull(MutableByteView buffer);
  /// Decrypts what has been pulled. Nothing when that is used up, and none after the close notification.
  Result<std::optional<size_t>> try_read(MutableByteView into);

  /// Seals `bytes` in records of their own, as few as TLS allows, to leave with the next `flush`. OpenSSL
  /// keeps its buffer until the next call only if `more_follow`.
  Result<> queue(ByteView bytes, bool more_follow = false);
  /// Makes room for records of that many bytes in all.
  void reserve(size_t size) { unsent_.reserve(size); }
  node::Task<Result<>> flush(node::Instant deadline);

  node::TcpStream& tcp() { return tcp_; }

 private:
  static const BIO_METHOD* memory_method();

  node::Task<Result<>> wait_and_pull(node::Instant deadline);

  node::TcpStream tcp_;
  transport::OpenSslPtr<SSL> session_;

  /// Pulled from the socket, and not yet taken by OpenSSL.
  ByteView unread_;
  std::array<uint8_t, 4096> inbox_;
  /// How the reading ended. What came before the end is delivered first.
  std::optional<Result<>> end_;

  /// Holds memory only while it holds bytes.
  Bytes unsent_;
};

}  // namespace klv::tls_front
