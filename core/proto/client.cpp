#include "core/proto/client.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "core/proto/endpoint.h"
#include "core/proto/timed_socket.h"
#include "core/transport/pin.h"

namespace klv::proto {
namespace {

using transport::fail_openssl;
using transport::OpenSslPtr;

/// What a browser offers.
constexpr std::string_view application_protocols = "\x02h2\x08http/1.1";
constexpr size_t max_record_size = 16384;

/// A TLS session that talks to memory, so that all waiting is the socket's.
Result<OpenSslPtr<SSL>> make_session(const Hash& pin, const std::string& name) {
  const auto context = KLV_TRY(transport::PinVerifier(pin).client_context());
  OpenSslPtr<SSL> session(SSL_new(context.get()));
  OpenSslPtr<BIO> incoming(BIO_new(BIO_s_mem()));
  OpenSslPtr<BIO> outgoing(BIO_new(BIO_s_mem()));
  if (!session || !incoming || !outgoing) return fail_openssl();
  SSL_set_bio(session.get(), incoming.release(), outgoing.release());
  // Content-Length tells a whole answer from one that was cut short.
  SSL_set_options(session.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);

  const ByteView protocols = bytes_of(application_protocols);
  if (SSL_set_alpn_protos(session.get(), protocols.data(), protocols.size()) != 0) return fail_openssl();
  const bool is_ipv6 = name.contains(':');
  if (!is_ipv6 && !SSL_set_tlsext_host_name(session.get(), name.c_str())) return fail_openssl();
  return session;
}

class TlsStream {
 public:
  TlsStream(TimedSocket& socket, OpenSslPtr<SSL> session) : socket_(socket), session_(std::move(session)) {}

  Result<> handshake() {
    const auto result = complete([&] { return SSL_connect(session_.get()); });
    if (SSL_get_verify_result(session_.get()) != X509_V_OK) {
      return fail("node certificate does not match the pin");
    }
    if (KLV_TRY(result) == 0) return fail("closed during the TLS handshake");
    return {};
  }

  Result<> write(ByteView bytes) {
    while (!bytes.empty()) {
      const int size = std::min(bytes.size(), max_record_size);
      const int count = KLV_TRY(complete([&] { return SSL_write(session_.get(), bytes.data(), size); }));
      if (count == 0) return fail(std::make_error_code(std::errc::broken_pipe));
      bytes = bytes.subspan(count);
    }
    return {};
  }

  /// The filled start of `buffer`: empty once the server has closed.
  Result<ByteView> read(MutableByteView buffer) {
    return buffer.first(
        KLV_TRY(complete([&] { return SSL_read(session_.get(), buffer.data(), buffer.size()); })));
  }

 private:
  /// Repeats an OpenSSL call until it has had all the input that it needs. 0 is the end of the stream.
  Result<int> complete(auto call) {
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

  Result<> send_pending() {
    BIO* outgoing = SSL_get_wbio(session_.get());
    char* pending = nullptr;
    const size_t size = BIO_get_mem_data(outgoing, &pending);
    KLV_TRY(socket_.send_all(bytes_of({pending, size})));
    BIO_reset(outgoing);
    return {};
  }

  Result<> receive_more() {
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

  TimedSocket& socket_;
  OpenSslPtr<SSL> session_;
};

Bytes request_bytes(std::string_view host, std::string_view path, ByteView body) {
  const std::string head = fmt::format(
      "POST {} HTTP/1.1\r\nHost: {}\r\nContent-Type: application/octet-stream\r\nContent-Length: {}\r\n"
      "Connection: close\r\n\r\n",
      path, host, body.size());
  Bytes bytes = copy_of(bytes_of(head));
  append(bytes, body);
  return bytes;
}

Result<http::Response> read_response(TlsStream& stream) {
  http::MessageReader reader;
  std::array<uint8_t, http::read_size> buffer;
  while (!reader.complete()) {
    const ByteView received = KLV_TRY(stream.read(buffer));
    if (auto fed = reader.feed(received); !fed) {
      if (received.empty() && !reader.head()) fed.error().code = std::make_error_code(std::errc::no_message);
      return fail(fed.error());
    }
  }
  http::Response response = KLV_TRY(http::Response::from_head(*reader.head()));
  response.body = reader.take_body();
  return response;
}

}  // namespace

Result<http::Response> post(const Server& server, std::string_view path, ByteView body,
                            const TimeLimits& limits, std::stop_token stop) {
  const auto start = TimedSocket::Clock::now();
  const std::string name = server_name(server.endpoint.host);
  TimedSocket socket(std::move(stop));
  TlsStream stream(socket, KLV_TRY(make_session(server.pin, name)));

  socket.set_deadline(start + std::min(limits.connect, limits.total));
  KLV_TRY(socket.connect(server.endpoint));
  KLV_TRY(stream.handshake());

  socket.set_deadline(start + limits.total);
  KLV_TRY(stream.write(request_bytes(name, path, body)));
  return read_response(stream);
}

}  // namespace klv::proto
