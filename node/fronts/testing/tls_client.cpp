#include "node/fronts/testing/tls_client.h"

#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>

#include "core/base/testing/results.h"
#include "core/transport/pin.h"

namespace klv::testing {

UniqueFd connect_tcp(const transport::SocketAddress& server) {
  std::signal(SIGPIPE, SIG_IGN);
  UniqueFd fd(::socket(server.family(), SOCK_STREAM, 0));
  if (!fd) throw std::system_error(errno, std::generic_category(), "socket");
  const timeval patience{.tv_sec = 30};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  EXPECT_EQ(::connect(fd.get(), server.data(), server.size()), 0);
  return fd;
}

Result<TlsClient> TlsClient::connect(const transport::SocketAddress& server, const Hash& pin,
                                     const Hello& hello) {
  TlsClient client;
  client.fd_ = connect_tcp(server);
  client.session_.reset(SSL_new(must(transport::PinVerifier(pin).client_context()).get()));
  SSL* session = client.session_.get();
  SSL_set_fd(session, client.fd_.get());
  if (!hello.server_name.empty()) SSL_set_tlsext_host_name(session, hello.server_name.c_str());
  SSL_set_alpn_protos(session, bytes_of(hello.protocols).data(), hello.protocols.size());
  if (hello.tls_1_2) {
    SSL_set_min_proto_version(session, TLS1_2_VERSION);
    SSL_set_max_proto_version(session, TLS1_2_VERSION);
  }
  if (SSL_connect(session) != 1) return transport::fail_openssl();
  return client;
}

void TlsClient::write(ByteView bytes) {
  size_t count = 0;
  EXPECT_TRUE(SSL_write_ex(session_.get(), bytes.data(), bytes.size(), &count));
}

void TlsClient::close() { SSL_shutdown(session_.get()); }

void TlsClient::renegotiate() {
  EXPECT_TRUE(SSL_renegotiate(session_.get()));
  EXPECT_NE(SSL_get_error(session_.get(), SSL_do_handshake(session_.get())), SSL_ERROR_WANT_READ);
  ERR_clear_error();
}

bool TlsClient::answers_within(std::chrono::milliseconds time) const {
  using namespace std::chrono;
  const auto end = steady_clock::now() + time;
  // Peeks without blocking, since session tickets alone make the socket readable.
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  ::fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK);
  bool answered = true;
  uint8_t byte = 0;
  size_t count = 0;
  while (true) {
    if (SSL_peek_ex(session_.get(), &byte, 1, &count) ||
        SSL_get_error(session_.get(), 0) != SSL_ERROR_WANT_READ) {
      break;
    }
    pollfd readable{.fd = fd_.get(), .events = POLLIN};
    const auto left = duration_cast<milliseconds>(end - steady_clock::now()).count();
    if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) <= 0) {
      answered = false;
      break;
    }
  }
  ERR_clear_error();
  ::fcntl(fd_.get(), F_SETFL, flags);
  return answered;
}

Bytes TlsClient::read_record() {
  Bytes record(SSL3_RT_MAX_PLAIN_LENGTH);
  size_t count = 0;
  if (!SSL_read_ex(session_.get(), record.data(), record.size(), &count) &&
      SSL_get_error(session_.get(), 0) == SSL_ERROR_WANT_READ) {
    throw std::runtime_error("the server neither wrote nor closed");
  }
  ERR_clear_error();
  record.resize(count);
  return record;
}

std::string TlsClient::read_to_end() {
  std::string text;
  for (Bytes record; !(record = read_record()).empty();) text += text_of(record);
  return text;
}

std::string TlsClient::protocol() const {
  const uint8_t* name = nullptr;
  unsigned size = 0;
  SSL_get0_alpn_selected(session_.get(), &name, &size);
  return std::string(text_of({name, size}));
}

}  // namespace klv::testing
