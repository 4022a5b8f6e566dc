#include "core/proto/tls_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace klv::proto {
namespace {

using transport::fail_openssl;
using transport::OpenSslPtr;

constexpr size_t max_record_size = 16384;

}  // namespace

Result<TlsStream> TlsStream::over(TimedSocket& socket, OpenSslPtr<SSL> session) {
  OpenSslPtr<BIO> incoming(BIO_new(BIO_s_mem()));
  OpenSslPtr<BIO> outgoing(BIO_new(BIO_s_mem()));
  if (!incoming || !outgoing) return fail_openssl();
  SSL_set_bio(session.get(), incoming.release(), outgoing.release());
  SSL_set_options(session.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  return TlsStream(socket, std::move(session));
}

Result<> TlsStream::handshake() {
  const int result = KLV_TRY(complete([&] { return SSL_connect(session_.get()); }));
  if (result == 0) return fail("closed during the TLS handshake");
  return {};
}

bool TlsStream::refused_certificate() const { return SSL_get_verify_result(session_.get()) != X509_V_OK; }

Result<> TlsStream::write(ByteView bytes) {
  while (!bytes.empty()) {
    const int size = std::min(bytes.size(), max_record_size);
    const int count = KLV_TRY(complete([&] { return SSL_write(session_.get(), bytes.data(), size); }));
    if (count == 0) return fail(std::make_error_code(std::errc::broken_pipe));
    bytes = bytes.subspan(count);
  }
  return {};
}

Result<ByteView> TlsStream::read(MutableByteView buffer) {
  return buffer.first(
      KLV_TRY(complete([&] { return SSL_read(session_.get(), buffer.data(), buffer.size()); })));
}

Result<int> TlsStream::complete(const std::function<int()>& call) {
  for (;;) {
    ERR_clear_error();
    const int count = call();
    const int error = SSL_get_error(session_.get(), count);
    if (error == SSL_ERROR_ZERO_RETURN || error == SSL_ERROR_SYSCALL) return 0;
    if (error != SSL_ERROR_NONE && error != SSL_ERROR_WANT_READ) return fail_openssl();
    KLV_TRY(send_pending());
    if (error == SSL_ERROR_NONE) return count;
    KLV_TRY(receive_more());
  }
}

Result<> TlsStream::send_pending() {
  BIO* outgoing = SSL_get_wbio(session_.get());
  char* pending = nullptr;
  const size_t size = BIO_get_mem_data(outgoing, &pending);
  KLV_TRY(socket_.send_all(bytes_of({pending, size})));
  BIO_reset(outgoing);
  return {};
}

Result<> TlsStream::receive_more() {
  BIO* incoming = SSL_get_rbio(session_.get());
  std::array<uint8_t, max_record_size> buffer;
  const ByteView received = KLV_TRY(socket_.receive(buffer));
  if (received.empty()) {
    BIO_set_mem_eof_return(incoming, 0);
  } else if (BIO_write(incoming, received.data(), received.size()) <= 0) {
    return fail_openssl();
  }
  return {};
}

}  // namespace klv::proto
