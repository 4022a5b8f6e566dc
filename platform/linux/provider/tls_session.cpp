/*
 * Runs OpenSSL against byte buffers instead of the socket. On the way in, `pull` fills `inbox_`,
 * the BIO's read callback hands it out through `unread_`, and `decrypt` collects the plain bytes.
 * On the way out, the write callback gathers records in `sealed_`, which `flush` moves to
 * `outgoing_` and sends. `library_` guards OpenSSL and `sealed_`; `read` and `flush` make their
 * system calls without it, so another thread can seal meanwhile.
 */
#include "platform/linux/provider/tls_session.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

namespace klv::platform {
namespace {

/// The reason for the call into OpenSSL that has just failed.
Failure failTls() {
  const unsigned long code = ERR_peek_last_error();
  // OpenSSL has no reason string for system errors, so `errno` speaks for those.
  const char* reason = ERR_SYSTEM_ERROR(code) ? nullptr : ERR_reason_error_string(code);
  if (reason) return fail("{}", reason);
  return errno != 0 ? fail_errno() : fail("the connection was closed");
}

// Goes before each group of OpenSSL calls: `SSL_get_error` also looks at the thread's error queue,
// so a leftover entry would make a mere want of bytes look fatal.
void forgetErrors() {
  ERR_clear_error();
  errno = 0;
}

// Takes the place of OpenSSL's own chain check, so the verdict is that of `verify` on the leaf's
// DER. A certificate that cannot be encoded is rejected without asking it.
int verifyLeaf(X509_STORE_CTX* chain, void* parameters) {
  uint8_t* der = nullptr;
  const int size = i2d_X509(X509_STORE_CTX_get0_cert(chain), &der);
  const bool accepted =
      size > 0 && static_cast<const TlsParameters*>(parameters)->verify({der, size_t(size)});
  OPENSSL_free(der);
  if (!accepted) X509_STORE_CTX_set_error(chain, X509_V_ERR_CERT_REJECTED);
  return accepted;
}

// ALPN's wire format puts one length byte before each name, so "h2" becomes 02 68 32. A name must
// therefore have 1 to 255 bytes.
Bytes protocolList(const std::vector<std::string>& protocols) {
  Bytes list;
  for (const std::string& protocol : protocols) {
    list.push_back(protocol.size());
    append(list, bytes_of(protocol));
  }
  return list;
}

}  // namespace

Result<std::unique_ptr<TlsSession>> TlsSession::begin(const TlsParameters& parameters, int socket) {
  forgetErrors();
  const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                                  SSL_CTX_free);
  if (!context) return failTls();
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(context.get(), verifyLeaf, const_cast<TlsParameters*>(&parameters));
  // With the first option, a peer that closes without a TLS goodbye counts as an orderly end,
  // which `decrypt` reports as `isEnd` and not as an error.
  SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);

  std::unique_ptr<TlsSession> session(new TlsSession(socket));
  SSL* ssl = session->ssl_ = SSL_new(context.get());
  const Bytes protocols = protocolList(parameters.applicationProtocols);
  // Unlike most of OpenSSL, `SSL_set_alpn_protos` returns 0 on success.
  if (!ssl || SSL_set_alpn_protos(ssl, protocols.data(), protocols.size()) != 0) return failTls();
  if (!parameters.serverName.empty() && !SSL_set_tlsext_host_name(ssl, parameters.serverName.c_str())) {
    return failTls();
  }
  BIO* memory = session->makeMemoryBio();
  if (!memory) return failTls();
  // Given one BIO for both directions, this takes over a single reference, which `SSL_free` later
  // drops.
  SSL_set_bio(ssl, memory, memory);
  return session;
}

TlsSession::~TlsSession() { SSL_free(ssl_); }

BIO* TlsSession::makeMemoryBio() {
  static constexpr auto owner = [](BIO* bio) { return static_cast<TlsSession*>(BIO_get_data(bio)); };
  static const BIO_METHOD* const memory = [] {
    BIO_METHOD* method = BIO_meth_new(BIO_TYPE_SOURCE_SINK, "session memory");
    BIO_meth_set_read(method, [](BIO* bio, char* into, int room) {
      ByteView& unread = owner(bio)->unread_;
      const size_t size = std::min<size_t>(room, unread.size());
      std::copy_n(std::exchange(unread, unread.subspan(size)).data(), size, reinterpret_cast<uint8_t*>(into));
      BIO_clear_retry_flags(bio);
      // Without the retry flag, OpenSSL would take an empty read for the end of the stream.
      if (size == 0 && !owner(bio)->isAtEnd_) BIO_set_retry_read(bio);
      return static_cast<int>(size);
    });
    // Takes everything at once, so OpenSSL never waits to write, and callers need to handle only
    // `SSL_ERROR_WANT_READ`.
    BIO_meth_set_write(method, [](BIO* bio, const char* data, int size) {
      TlsSession& session = *owner(bio);
      append(session.sealed_, bytes_of({data, size_t(size)}));
      session.sealedSize_ = session.sealed_.size();
      return size;
    });
    BIO_meth_set_ctrl(method, [](BIO* bio, int command, long, void*) -> long {
      // OpenSSL flushes during the handshake and needs a yes. It asks for EOF to tell a closed
      // connection from a failed read.
      return command == BIO_CTRL_FLUSH || (command == BIO_CTRL_EOF && owner(bio)->isAtEnd_);
    });
    return method;
  }();
  BIO* bio = BIO_new(memory);
  if (bio) BIO_set_data(bio, this);
  return bio;
}

/// Reads the socket once OpenSSL has used up the last read. False when there is no news.
Result<bool> TlsSession::pull() {
  const ssize_t count = ::recv(socket_, inbox_.data(), inbox_.size(), 0);
  if (count < 0) return errno == EAGAIN ? Result<bool>(false) : fail_errno();
  // This overwrites `inbox_`, so `unread_` must be used up before. A count of 0 is news too:
  // OpenSSL has to be called again to notice the end.
  unread_ = ByteView(inbox_).first(count);
  isAtEnd_ = count == 0;
  return true;
}

// False means that the socket has run dry, and the call is to be repeated when more arrives. Even
// then a `flush` is due, since the client's own handshake records wait in `sealed_`.
Result<bool> TlsSession::shakeHands() {
  const std::scoped_lock lock(library_);
  do {
    forgetErrors();
    const int status = SSL_connect(ssl_);
    if (status == 1) return true;
    if (SSL_get_error(ssl_, status) != SSL_ERROR_WANT_READ) return failTls();
  } while (KLV_TRY(pull()));
  return false;
}

TlsSession::Received TlsSession::read(MutableByteView buffer) {
  Received received;
  // The socket will announce whatever comes after one read of it.
  if (!decrypt(buffer, received)) return received;
  const Result<bool> news = pull();
  if (!news) received.error = news.error();
  if (news == true) decrypt(buffer, received);
  return received;
}

/// True when it has stopped for want of bytes from the socket.
bool TlsSession::decrypt(MutableByteView buffer, Received& received) {
  const std::scoped_lock lock(library_);
  forgetErrors();
  // Reading can itself seal records, such as the answer to a key update; growth of `sealed_`
  // reveals it.
  const size_t sealedBefore = sealed_.size();
  int reason = SSL_ERROR_NONE;
  // One call yields at most one record, hence the loop. A full buffer leaves `reason` at none, so
  // `read` does not pull over bytes still unread.
  while (reason == SSL_ERROR_NONE && received.size < buffer.size()) {
    const MutableByteView room = buffer.subspan(received.size);
    size_t count = 0;
    if (SSL_read_ex(ssl_, room.data(), room.size(), &count) != 1) reason = SSL_get_error(ssl_, 0);
    received.size += count;
  }
  received.owesAnswer |= sealed_.size() > sealedBefore;
  received.isEnd = reason == SSL_ERROR_ZERO_RETURN;
  if (reason == SSL_ERROR_SSL || reason == SSL_ERROR_SYSCALL) received.error = failTls().error();
  return reason == SSL_ERROR_WANT_READ;
}

Result<> TlsSession::write(ByteView bytes) {
  const std::scoped_lock lock(library_);
  forgetErrors();
  size_t written = 0;
  return SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) == 1 ? Result<>() : failTls();
}

Result<> TlsSession::flush() {
  {
    const std::scoped_lock lock(library_);
    // Swapping spares a copy when the last flush sent everything. Otherwise the new records go
    // behind the unsent rest, as TLS needs them in order.
    outgoing_.empty() ? outgoing_.swap(sealed_) : append(outgoing_, sealed_);
    sealed_.clear();
    // Counted as outgoing before they stop counting as sealed, so that the backlog never seems to shrink.
    outgoingSize_ = outgoing_.size();
    sealedSize_ = 0;
  }
  if (outgoing_.empty()) return {};
  const ssize_t count = ::send(socket_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
  // A full socket is no failure: the bytes stay in `outgoing_`, and `backlog` still counts them.
  if (count < 0) return errno == EAGAIN ? Result<>() : fail_errno();
  // If 150,000 of 200,000 bytes went out, the other 50,000 move to the front for the next flush.
  outgoing_.erase(outgoing_.begin(), outgoing_.begin() + count);
  outgoingSize_ = outgoing_.size();
  return {};
}

}  // namespace klv::platform
