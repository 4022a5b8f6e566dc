#include "platform/linux/provider/tls_client.h"

#include <future>
#include <thread>

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include "core/base/binary.h"
#include "core/base/testing/results.h"

namespace klv::platform {
namespace {

using namespace std::chrono_literals;
using klv::testing::must;

/// A TLS server on the loopback for one connection, with a certificate of its own making. It sends
/// `greeting` bytes first, and only then reads, until `expected` bytes have come or the client has been
/// silent for some seconds.
class LoopbackServer {
 public:
  LoopbackServer(size_t greeting, size_t expected)
      : context_(SSL_CTX_new(TLS_server_method()), SSL_CTX_free) {
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const uint8_t*>("test"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_sign(certificate.get(), key.get(), EVP_sha256());
    SSL_CTX_use_certificate(context_.get(), certificate.get());
    SSL_CTX_use_PrivateKey(context_.get(), key.get());

    listener_ = UniqueFd(::socket(AF_INET, SOCK_STREAM, 0));
    ::setsockopt(listener_.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr{htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener_.get(), 1);
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    received_ = std::async(std::launch::async, [=, this] { return serve(greeting, expected); });
  }

  /// What the client sent.
  Bytes received() { return received_.get(); }

  uint16_t port = 0;

 private:
  Bytes serve(size_t greeting, size_t expected) {
    const UniqueFd connection(::accept(listener_.get(), nullptr, nullptr));
    ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context_.get()), SSL_free);
    SSL_set_fd(ssl.get(), connection.get());
    if (SSL_accept(ssl.get()) != 1) return {};
    const Bytes hello(greeting, 0x5a);
    size_t count = 0;
    if (!SSL_write_ex(ssl.get(), hello.data(), hello.size(), &count)) return {};

    Bytes all, chunk(256 << 10);
    while (all.size() < expected && SSL_read_ex(ssl.get(), chunk.data(), chunk.size(), &count)) {
      append(all, ByteView(chunk).first(count));
    }
    return all;
  }

  static constexpr timeval patience{.tv_sec = 10};

  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
  UniqueFd listener_;
  std::future<Bytes> received_;
};

/// An event loop on a thread of its own, until it goes.
struct RunningLoop {
  ~RunningLoop() { loop->quit(); }

  std::unique_ptr<EventLoop> loop = must(EventLoop::make());
  std::jthread thread{[this] { loop->run(); }};
};

/// Reports on the loop's thread.
struct Observer final : TlsObserver {
  void waiting(const Error& reason) override { problems.push_back("waiting: " + reason.message); }
  void ready() override { isReady.set_value(); }
  void failed(const Error& reason) override { problems.push_back("failed: " + reason.message); }
  void received(ByteView bytes) override { receivedSize += bytes.size(); }
  void closedByPeer() override {}
  void receiveFailed(const Error& reason) override { problems.push_back("receive: " + reason.message); }
  void sendFailed(const Error& reason) override { problems.push_back("send: " + reason.message); }
  void betterPathAvailable() override {}

  std::promise<void> isReady;
  std::atomic<size_t> receivedSize = 0;
  std::vector<std::string> problems;
};

constexpr size_t messageHeader = 9;

/// A message of `size` bytes that tells who sent it and in which turn, and whose every byte can be checked.
Bytes message(uint8_t sender, uint32_t turn, size_t size) {
  Bytes bytes(size);
  store_be<uint32_t>(bytes.data(), size);
  bytes[4] = sender;
  store_be<uint32_t>(bytes.data() + 5, turn);
  for (size_t i = messageHeader; i < size; ++i) bytes[i] = uint8_t(sender * 31 + turn + i);
  return bytes;
}

TEST(TlsClient, SendersAtOnceLoseNothingWhileTheLoopReadsAndSends) {
  // Sizes on both sides of what the loop's thread is handed, and more than the backlog may hold at once.
  constexpr std::array<size_t, 10> sizes{100,      1400,  33 << 10, 65536,    9,
                                         40 << 10, 20000, 65536,    64 << 10, 300};
  constexpr uint8_t senders = 3;
  constexpr uint32_t turns = 300;
  const auto sizeOf = [&](uint8_t sender, uint32_t turn) { return sizes[(sender + turn) % sizes.size()]; };
  size_t expected = 0;
  for (uint8_t sender = 0; sender < senders; ++sender) {
    for (uint32_t turn = 0; turn < turns; ++turn) expected += sizeOf(sender, turn);
  }

  // The greeting keeps the server from reading for a while, so that the backlog fills up.
  constexpr size_t greeting = 8 << 20;
  LoopbackServer server(greeting, expected);
  RunningLoop running;
  EventLoop& loop = *running.loop;
  Observer observer;
  const auto client = std::make_shared<TlsClient>(loop,
                                                  TlsParameters{.host = "127.0.0.1",
                                                                .port = server.port,
                                                                .keepAliveIdle = 60s,
                                                                .verify = [](ByteView) { return true; }},
                                                  observer);
  loop.async([&] { client->usePath({}); });
  ASSERT_EQ(observer.isReady.get_future().wait_for(10s), std::future_status::ready);

  {
    std::vector<std::jthread> sending;
    for (uint8_t sender = 0; sender < senders; ++sender) {
      sending.emplace_back([&, sender] {
        for (uint32_t turn = 0; turn < turns; ++turn) {
          client->waitForRoom();
          client->send(message(sender, turn, sizeOf(sender, turn)));
        }
      });
    }
  }
  // Nothing is sent after the last message, so whatever the senders left behind has to leave by itself.
  const Bytes received = server.received();
  loop.sync([&] { client->cancel(); });

  EXPECT_EQ(observer.problems, std::vector<std::string>{});
  EXPECT_EQ(observer.receivedSize, greeting);
  ASSERT_EQ(received.size(), expected);
  std::array<uint32_t, senders> next{};
  for (ByteView rest = received; !rest.empty();) {
    const size_t size = load_be<uint32_t>(rest.data());
    ASSERT_GE(size, messageHeader);
    ASSERT_LE(size, rest.size());
    const uint8_t sender = rest[4];
    ASSERT_LT(sender, senders);
    ASSERT_EQ(load_be<uint32_t>(rest.data() + 5), next[sender]) << "sender " << int(sender);
    ASSERT_TRUE(std::ranges::equal(rest.first(size), message(sender, next[sender]++, size)));
    rest = rest.subspan(size);
  }
}

}  // namespace
}  // namespace klv::platform
