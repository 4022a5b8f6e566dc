#include "platform/linux/provider/tls_session.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

namespace klv::platform {
namespace {

/// The reason for the call into OpenSSL that has just failed.
Failure failTls() {
  const unsigned long code = ERR_peek_last_error();
  const char* reason = ERR_SYSTEM_ERROR(code) ? nullptr : ERR_reason_error_string(code);
  if (reason) return fail("{}", reason);
  return errno != 0 ? fail_errno() : fail("the connection was closed");
}

void forgetErrors() {
  ERR_clear_error();
  errno = 0;
}

int verifyLeaf(X509_STORE_CTX* chain, void* parameters) {
  uint8_t* der = nullptr;
  const int size = i2d_X509(X509_STORE_CTX_get0_cert(chain), &der);
  const bool accepted =
      size > 0 && static_cast<const TlsParameters*>(parameters)->verify({der, size_t(size)});
  OPENSSL_free(der);
  if (!accepted) X509_STORE_CTX_set_error(chain, X509_V_ERR_CERT_REJECTED);
  return accepted;
}

/// Several records come in with one system call.
BIO* readingFrom(int socket) {
  BIO* buffer = BIO_new(BIO_f_buffer());
  BIO_set_read_buffer_size(buffer, 128 << 10);
  return BIO_push(buffer, BIO_new_socket(socket, BIO_NOCLOSE));
}

BIO* appendingTo(Bytes& bytes) {
  static const BIO_METHOD* const appending = [] {
    BIO_METHOD* method = BIO_meth_new(BIO_TYPE_SOURCE_SINK, "appending");
    BIO_meth_set_write(method, [](BIO* bio, const char* data, int size) {
      append(*static_cast<Bytes*>(BIO_get_data(bio)), bytes_of({data, size_t(size)}));
      return size;
    });
    BIO_meth_set_ctrl(method,
                      [](BIO*, int command, long, void*) -> long { return command == BIO_CTRL_FLUSH; });
    return method;
  }();
  BIO* bio = BIO_new(appending);
  BIO_set_data(bio, &bytes);
  BIO_set_init(bio, 1);
  return bio;
}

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
  SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);

  std::unique_ptr<TlsSession> session(new TlsSession(socket));
  SSL* ssl = session->ssl_ = SSL_new(context.get());
  const Bytes protocols = protocolList(parameters.applicationProtocols);
  if (!ssl || SSL_set_alpn_protos(ssl, protocols.data(), protocols.size()) != 0) return failTls();
  if (!parameters.serverName.empty() && !SSL_set_tlsext_host_name(ssl, parameters.serverName.c_str())) {
    return failTls();
  }
  SSL_set_bio(ssl, readingFrom(socket), appendingTo(session->outgoing_));
  return session;
}

TlsSession::~TlsSession() { SSL_free(ssl_); }

Result<bool> TlsSession::shakeHands() {
  forgetErrors();
  const int status = SSL_connect(ssl_);
  if (status != 1 && SSL_get_error(ssl_, status) != SSL_ERROR_WANT_READ) return failTls();
  return status == 1;
}

TlsSession::Received TlsSession::read(MutableByteView buffer) {
  forgetErrors();
  Received received;
  for (size_t count = 0; received.size < buffer.size(); received.size += count) {
    if (SSL_read_ex(ssl_, buffer.data() + received.size, buffer.size() - received.size, &count) == 1)
      continue;
    const int reason = SSL_get_error(ssl_, 0);
    received.isEnd = reason == SSL_ERROR_ZERO_RETURN;
    if (!received.isEnd && reason != SSL_ERROR_WANT_READ) received.error = failTls().error();
    break;
  }
  return received;
}

Result<> TlsSession::write(ByteView bytes) {
  forgetErrors();
  size_t written = 0;
  return SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) == 1 ? Result<>() : failTls();
}

Result<> TlsSession::flush() {
  if (outgoing_.empty()) return {};
  const ssize_t count = ::send(socket_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
  if (count < 0) return errno == EAGAIN ? Result<>() : fail_errno();
  outgoing_.erase(outgoing_.begin(), outgoing_.begin() + count);
  return {};
}

}  // namespace klv::platform
