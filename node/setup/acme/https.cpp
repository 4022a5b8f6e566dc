#include "node/setup/acme/https.h"

#include <algorithm>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "core/base/text.h"
#include "core/proto/tls_stream.h"

namespace klv::acme {
namespace {

namespace http = proto::http;
using transport::fail_openssl;
using transport::OpenSslPtr;

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view head_end = "\r\n\r\n";
constexpr size_t max_response_size = 1 << 20;
constexpr std::chrono::seconds time_limit{60};

/// OpenSSL knows only the place that the system which built it uses, and this program runs on any.
constexpr std::array root_bundles = {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                                     "/etc/ssl/ca-bundle.pem", "/etc/ssl/cert.pem"};

Result<OpenSslPtr<SSL_CTX>> verifying_context() {
  OpenSslPtr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()));
  if (!context || !SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) ||
      !SSL_CTX_set_default_verify_paths(context.get())) {
    return fail_openssl();
  }
  for (const char* bundle : root_bundles) {
    if (SSL_CTX_load_verify_file(context.get(), bundle)) break;
  }
  ERR_clear_error();
  SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
  return context;
}

Result<OpenSslPtr<SSL>> session_with(const std::string& host) {
  static const auto context = verifying_context();
  if (!context) return fail(context.error());
  OpenSslPtr<SSL> session(SSL_new(context->get()));
  if (!session || !SSL_set1_host(session.get(), host.c_str()) ||
      !SSL_set_tlsext_host_name(session.get(), host.c_str())) {
    return fail_openssl();
  }
  return session;
}

std::string request_text(const Url& url, std::string_view message) {
  const std::string content =
      fmt::format("Content-Type: application/jose+json\r\nContent-Length: {}\r\n", message.size());
  return fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\nUser-Agent: klv-node\r\nConnection: close\r\n{}\r\n{}",
                     message.empty() ? "GET" : "POST", url.path, url.authority,
                     message.empty() ? "" : content, message);
}

Result<Response> exchange(const Url& url, std::string_view message) {
  proto::TimedSocket socket({});
  socket.set_deadline(proto::TimedSocket::Clock::now() + time_limit);
  KLV_TRY(socket.connect(url.server));
  auto stream = KLV_TRY(proto::TlsStream::over(socket, KLV_TRY(session_with(url.server.host))));
  KLV_TRY(stream.handshake());
  KLV_TRY(stream.write(bytes_of(request_text(url, message))));

  std::string received;
  std::array<uint8_t, http::read_size> buffer;
  while (received.size() <= max_response_size) {
    const ByteView piece = KLV_TRY(stream.read(buffer));
    if (piece.empty()) return parse_response(received);
    received += text_of(piece);
  }
  return fail("the answer is too large");
}

Result<Bytes> join_chunks(std::string_view rest) {
  Bytes body;
  for (;;) {
    size_t size = 0;
    const size_t line = rest.find(line_end);
    if (line == rest.npos || std::from_chars(rest.data(), rest.data() + line, size, 16).ec != std::errc())
      break;
    if (size == 0) return body;
    rest.remove_prefix(line + line_end.size());
    if (size > rest.size() || !rest.substr(size).starts_with(line_end)) break;
    append(body, bytes_of(rest.substr(0, size)));
    rest.remove_prefix(size + line_end.size());
  }
  return fail("the answer was cut short");
}

Result<Bytes> body_of(const http::Headers& headers, std::string_view rest) {
  if (http::header(headers, "transfer-encoding")) return join_chunks(rest);
  const auto length = http::header(headers, "content-length");
  if (length && parse_number<size_t>(*length) != rest.size()) return fail("the answer was cut short");
  return copy_of(bytes_of(rest));
}

}  // namespace

Result<Url> Url::parse(std::string_view text) {
  constexpr std::string_view scheme = "https://";
  const auto printable = [](char c) { return c > ' ' && c <= '~'; };
  if (!text.starts_with(scheme) || !std::ranges::all_of(text, printable)) return fail("not an HTTPS address");
  text.remove_prefix(scheme.size());

  const auto [authority, path] = split_once(text, '/').value_or(std::pair(text, ""));
  auto server = transport::HostPort::parse(authority);
  if (!server) server = transport::HostPort::parse(fmt::format("{}:443", authority));
  if (!server) return fail("not an HTTPS address");
  return Url{*server, std::string(authority), fmt::format("/{}", path)};
}

Result<Response> parse_response(std::string_view received) {
  const size_t end = received.find(head_end);
  if (end == received.npos) return fail("the answer was cut short");
  Response response =
      KLV_TRY(Response::from_head(KLV_TRY(http::parse_head(bytes_of(received.substr(0, end))))));
  response.body = KLV_TRY(body_of(response.headers, received.substr(end + head_end.size())));
  return response;
}

Result<Response> fetch(std::string_view url, std::string_view signed_message) {
  const Url parsed = KLV_TRY(with_context(Url::parse(url), "{}", url));
  return with_context(exchange(parsed, signed_message), "{}", url);
}

}  // namespace klv::acme
