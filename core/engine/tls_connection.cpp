#include "core/engine/tls_connection.h"

#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>

#include "core/transport/pin.h"

namespace klv::engine {
namespace {

/// What a browser offers.
constexpr std::string_view protocols = "\x02h2\x08http/1.1";

Result<UniqueFd> begin_connecting(const transport::SocketAddress& address) {
  UniqueFd socket(::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) return fail_errno();
  const int on = 1;
  ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (::connect(socket.get(), address.data(), address.size()) < 0 && errno != EINPROGRESS)
    return fail_errno();
  return socket;
}

}  // namespace

Result<TlsConnection> TlsConnection::open(const transport::SocketAddress& address,
                                          const config::TlsFront& front) {
  UniqueFd socket = KLV_TRY(begin_connecting(address));
  const auto context = KLV_TRY(transport::PinVerifier(front.pin).client_context());
  transport::OpenSslPtr<SSL> session(SSL_new(context.get()));
  if (!session || !SSL_set_fd(session.get(), socket.get()) ||
      !SSL_set_tlsext_host_name(session.get(), front.server_name.c_str()) ||
      SSL_set_alpn_protos(session.get(), bytes_of(protocols).data(), protocols.size()) != 0)
    return transport::fail_openssl();
  return TlsConnection(std::move(socket), std::move(session));
}

Result<bool> TlsConnection::handshake() { return KLV_TRY(progress(SSL_connect(session_.get()))) > 0; }

Result<size_t> TlsConnection::read(MutableByteView into) {
  return progress(SSL_read(session_.get(), into.data(), static_cast<int>(into.size())));
}

Result<size_t> TlsConnection::write(ByteView bytes) {
  return progress(SSL_write(session_.get(), bytes.data(), static_cast<int>(bytes.size())));
}

Result<size_t> TlsConnection::progress(int result) {
  switch (SSL_get_error(session_.get(), result)) {
    case SSL_ERROR_NONE: return result;
    case SSL_ERROR_WANT_READ: awaited_ |= POLLIN; return 0;
    case SSL_ERROR_WANT_WRITE: awaited_ |= POLLOUT; return 0;
    case SSL_ERROR_ZERO_RETURN: return fail("closed by the node");
    case SSL_ERROR_SYSCALL: ERR_clear_error(); return fail_errno();
    default: break;
  }
  const Failure failure = transport::fail_openssl();
  if (SSL_get_verify_result(session_.get()) != X509_V_OK)
    return fail("node certificate does not match the pin");
  return failure;
}

}  // namespace klv::engine
