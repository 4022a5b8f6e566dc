#include "node/fronts/udp_front.h"

#include <algorithm>
#include <thread>

#include "core/base/testing/results.h"
#include "core/obfs/testing/samples.h"
#include "core/transport/testing/udp_peer.h"
#include "node/fronts/udp_sessions.h"

namespace klv::udp_front {
namespace {

using namespace std::chrono_literals;
using namespace klv::testing;
using obfs::Codec;
using transport::SocketAddress;

class UdpFrontTest : public ::testing::Test {
 protected:
  void start(const node::Limits& limits = {}) {
    auto socket = must(transport::UdpSocket::bind(*SocketAddress::parse("127.0.0.1:0")));
    front = must(SocketAddress::of_socket(socket.fd()));
    runtime.spawn([](node::Task<Result<>> task) -> node::Task<> {
      ADD_FAILURE() << error_of(co_await std::move(task));
    }(run(runtime, std::move(socket), {wireguard.address(), codecs, limits})));
  }

  void send(const UdpPeer& client, const Codec& codec, const std::vector<Bytes>& messages) {
    std::vector<Bytes> datagrams;
    for (const Bytes& message : messages)
      std::ranges::move(codec.encode(message, random), back_inserter(datagrams));
    client.send(datagrams, front);
  }

  /// Gives the address under which WireGuard sees the client.
  SocketAddress greet(const UdpPeer& client, const Codec& codec) {
    const std::vector<Bytes> messages{sample_message(obfs::initiation)};
    send(client, codec, messages);
    EXPECT_EQ(wireguard.receive(), messages);
    return wireguard.sender();
  }

  const std::vector<Codec> codecs{Codec(sample_params(0)), Codec(sample_params(1))};
  FastRandom random;
  UdpPeer wireguard;
  SocketAddress front;
  node::Runtime runtime = must(node::Runtime::start(3));
};

TEST_F(UdpFrontTest, RelaysBurstsInOrderAndKeepsClientsApart) {
  start();
  UdpPeer alice, bob;
  const SocketAddress alice_inside = greet(alice, codecs[0]);
  const SocketAddress bob_inside = greet(bob, codecs[1]);
  ASSERT_NE(alice_inside, bob_inside);

  std::vector<Bytes> burst;
  for (size_t i = 0; i < 220; ++i) burst.push_back(sample_message(obfs::data, i % 70 ? 1392 : 16, i));
  burst[100] = sample_message(obfs::response);

  send(bob, codecs[1], burst);
  EXPECT_EQ(wireguard.receive(burst.size()), burst);
  EXPECT_EQ(wireguard.sender(), bob_inside);

  wireguard.send(burst, alice_inside);
  for (const Bytes& message : burst) ASSERT_EQ(codecs[0].decode(alice.receive()[0]), message);
  EXPECT_EQ(alice.sender(), front);
}

TEST_F(UdpFrontTest, AnswersWithTheSetThatTheClientUsedLast) {
  start();
  UdpPeer client;
  const SocketAddress inside = greet(client, codecs[0]);
  for (const size_t set : {1, 0}) {
    EXPECT_EQ(greet(client, codecs[set]), inside);
    const Bytes reply = sample_message(obfs::response);
    wireguard.send({reply}, inside);
    EXPECT_EQ(codecs[set].decode(client.receive()[0]), reply);
  }
}

TEST_F(UdpFrontTest, StrangersGetNoSessionAndAFullTableServesThoseInIt) {
  start({.udp_sessions = 1});
  UdpPeer stranger, first, second;
  send(stranger, Codec(sample_params(2)), {sample_message(obfs::initiation)});
  stranger.send({{}, sample_message(obfs::initiation)}, front);
  greet(first, codecs[0]);
  send(second, codecs[0], {sample_message(obfs::data)});
  greet(first, codecs[0]);
}

TEST_F(UdpFrontTest, AnIdleSessionGivesUpItsSocket) {
  start({.udp_idle = 20ms});
  UdpPeer client;
  const SocketAddress inside = greet(client, codecs[0]);
  for (const node::Instant limit = node::after(30s); !transport::UdpSocket::bind(inside);) {
    ASSERT_LT(node::Clock::now(), limit);
    std::this_thread::sleep_for(5ms);
  }
  greet(client, codecs[0]);
}

TEST(SessionTable, KeepsASessionWhoseClientSpokeWithinTheIdleTime) {
  const SocketAddress client = *SocketAddress::parse("192.0.2.1:9");
  const node::Instant start;
  SessionTable table(*SocketAddress::parse("127.0.0.1:9"), {});
  EXPECT_TRUE(table.admit(client, 0, start)->is_new);
  EXPECT_FALSE(table.admit(client, 0, start + 1s)->is_new);
  EXPECT_FALSE(table.expire(client, start + 180s));
  EXPECT_TRUE(table.expire(client, start + 181s));
  EXPECT_TRUE(table.admit(client, 0, start + 182s)->is_new);
}

TEST(SessionTable, AFloodOfRefusedClientsLeavesOneWarningAMinute) {
  const node::Instant start;
  SessionTable table(*SocketAddress::parse("127.0.0.1:9"), {.udp_sessions = 1});
  ASSERT_TRUE(table.admit(*SocketAddress::parse("192.0.2.1:9"), 0, start));
  const auto refuse_many = [&](node::Instant now) {
    ::testing::internal::CaptureStdout();
    for (uint16_t port = 10; port < 1000; ++port) {
      EXPECT_FALSE(table.admit(*SocketAddress::parse(fmt::format("192.0.2.2:{}", port)), 0, now));
    }
    const std::string log = ::testing::internal::GetCapturedStdout();
    return std::ranges::count(log, '\n');
  };
  EXPECT_EQ(refuse_many(start), 1);
  EXPECT_EQ(refuse_many(start + 59s), 0);
  EXPECT_EQ(refuse_many(start + 60s), 1);
}

}  // namespace
}  // namespace klv::udp_front
