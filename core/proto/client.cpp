#include "core/proto/client.h"

#include <openssl/ssl.h>

#include "core/proto/endpoint.h"
#include "core/proto/tls_stream.h"
#include "core/transport/pin.h"

namespace klv::proto {
namespace {

using transport::fail_openssl;
using transport::OpenSslPtr;

/// An agent's answer has a handful.
constexpr size_t max_answer_head_lines = 256;

/// What a browser offers.
constexpr std::string_view application_protocols = "\x02h2\x08http/1.1";

Result<OpenSslPtr<SSL>> make_session(const Hash& pin, const std::string& name) {
  const auto context = KLV_TRY(transport::PinVerifier(pin).client_context());
  OpenSslPtr<SSL> session(SSL_new(context.get()));
  if (!session) return fail_openssl();

  const ByteView protocols = bytes_of(application_protocols);
  if (SSL_set_alpn_protos(session.get(), protocols.data(), protocols.size()) != 0) return fail_openssl();
  const bool is_ipv6 = name.contains(':');
  if (!is_ipv6 && !SSL_set_tlsext_host_name(session.get(), name.c_str())) return fail_openssl();
  return session;
}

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
  http::MessageReader reader(http::max_answer_head_size);
  std::array<uint8_t, http::read_size> buffer;
  size_t head_lines = 0;
  while (!reader.complete()) {
    const ByteView received = KLV_TRY(stream.read(buffer));
    if (auto fed = reader.feed(received); !fed) {
      if (received.empty() && !reader.head()) fed.error().code = std::make_error_code(std::errc::no_message);
      return fail(fed.error());
    }
    // The head may be long for one header's sake, but parsed, a head of many short lines would take many
    // times its size. What is still unparsed is all head.
    if (!reader.head()) head_lines += std::ranges::count(received, '\n');
    if (head_lines > max_answer_head_lines) return fail("too many header lines");
  }
  http::Response response = KLV_TRY(http::Response::from_head(reader.take_head()));
  response.body = reader.take_body();
  return response;
}

}  // namespace

Result<http::Response> post(const Server& server, std::string_view path, ByteView body,
                            const TimeLimits& limits, std::stop_token stop) {
  const auto start = TimedSocket::Clock::now();
  const std::string name = server_name(server.endpoint.host);
  TimedSocket socket(std::move(stop));
  TlsStream stream = KLV_TRY(TlsStream::over(socket, KLV_TRY(make_session(server.pin, name))));

  socket.set_deadline(start + std::min(limits.connect, limits.total));
  KLV_TRY(socket.connect(server.endpoint));
  const Result<> shaken = stream.handshake();
  if (stream.refused_certificate()) return fail("node certificate does not match the pin");
  KLV_TRY(shaken);

  socket.set_deadline(start + limits.total);
  KLV_TRY(stream.write(request_bytes(name, path, body)));
  return read_response(stream);
}

}  // namespace klv::proto
