#include <condition_variable>
#include <deque>

#include <gmock/gmock.h>
#include <sys/socket.h>

#include "core/base/unique_fd.h"
#include "core/bridge/klv.h"
#include "core/engine/testing/dns_samples.h"
#include "core/engine/testing/echo_node.h"

namespace klv {
namespace {

using namespace engine::testing;
using namespace std::chrono_literals;
using wireguard::testing::ip_packet;

/// A tunnel and its host, with the node at the far end of its socket or of its streams.
class Device {
 public:
  Device(EchoNode& node, uint8_t transport) {
    const std::string config = node.config();
    if (transport != KLV_TRANSPORT_HOST_STREAM) {
      tunnel = klv_tunnel_start(config.c_str(), transport, this, on_packets, on_log, nullptr, 0);
      return;
    }
    tunnel = klv_tunnel_start_stream(config.c_str(), this, on_packets, on_stream, on_log, nullptr, 0);
    link_ = std::jthread([&](std::stop_token stop) { carry_streams(node, stop); });
    klv_tunnel_stream_open(tunnel);
  }

  ~Device() {
    link_ = {};
    klv_tunnel_stop(tunnel);
  }

  void send(const std::vector<Bytes>& packets) const {
    std::vector<const uint8_t*> pointers;
    std::vector<size_t> lengths;
    for (const Bytes& packet : packets) {
      pointers.push_back(packet.data());
      lengths.push_back(packet.size());
    }
    klv_tunnel_send_packets(tunnel, pointers.data(), lengths.data(), packets.size());
  }

  /// Waits until that many packets, log lines and learned addresses have come, and takes them all.
  std::vector<Bytes> take(size_t count, std::chrono::milliseconds limit = 60s) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return heard_.size() >= count; });
    return std::exchange(heard_, {});
  }

  /// Returns once a packet has made the round trip, and the handshake's log line is out of the way.
  void wait_until_up() {
    send({ip_packet(20)});
    EXPECT_EQ(take(2).size(), 2u);
  }

  static void on_learned(void* self, const char* addresses) { of(self).hear(bytes_of(addresses)); }

  klv_tunnel* tunnel = nullptr;

 private:
  static Device& of(void* self) { return *static_cast<Device*>(self); }
  static void on_log(void* self, int32_t level, const char* text) {
    of(self).hear(bytes_of(fmt::format("{} {}", level, text)));
  }
  static void on_packets(void* self, const uint8_t* const* packets, const size_t* lengths, size_t count) {
    for (size_t i = 0; i < count; ++i) of(self).hear({packets[i], lengths[i]});
  }
  static void on_stream(void* self, uint64_t stream, const uint8_t* bytes, size_t length) {
    EXPECT_LE(length, 65536u);
    const std::lock_guard lock(of(self).mutex_);
    if (bytes) of(self).for_node_.emplace_back(stream, copy_of({bytes, length}));
    of(self).changed_.notify_all();
  }

  void hear(ByteView bytes) {
    const std::lock_guard lock(mutex_);
    heard_.push_back(copy_of(bytes));
    changed_.notify_all();
  }

  void carry_streams(EchoNode& node, std::stop_token stop) {
    std::map<uint64_t, EchoNode::Stream> streams;
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [&] { return !for_node_.empty(); })) {
      auto [stream, bytes] = std::move(for_node_.front());
      for_node_.pop_front();
      lock.unlock();
      const Bytes answer = streams.try_emplace(stream, node).first->second.answer(std::move(bytes));
      klv_tunnel_stream_input(tunnel, stream, answer.data(), answer.size());
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<Bytes> heard_;
  std::deque<std::pair<uint64_t, Bytes>> for_node_;
  std::jthread link_;
};

Bytes line(std::string_view text) { return copy_of(bytes_of(text)); }

TEST(Tunnel, AFailedStartSaysWhyWithinTheBuffer) {
  const std::string config = EchoNode().config();
  const auto failure = [](const std::string& text, uint8_t transport, size_t size = 256) {
    std::vector<char> error(size, '?');
    EXPECT_FALSE(klv_tunnel_start(text.c_str(), transport, nullptr, nullptr, nullptr, error.data(), size));
    return std::string(error.data());
  };
  EXPECT_EQ(failure(config + "# \xff", KLV_TRANSPORT_UDP), "config is not UTF-8");
  EXPECT_EQ(failure("", KLV_TRANSPORT_UDP, 8), "missing");
  EXPECT_EQ(failure(config + "PublicKey = " + WgPublicKey().to_base64(), 9),
            "`PublicKey` is not a usable key");
  for (const uint8_t transport : {KLV_TRANSPORT_TLS, KLV_TRANSPORT_HOST_STREAM}) {
    EXPECT_EQ(failure(config + "TlsServerName =", transport),
              "TLS needs TlsEndpoint/TlsServerName/TlsPin and obfuscation params");
  }
}

TEST(Tunnel, ANullHandleIsIgnored) {
  klv_stats stats{7, 7, 7};
  EXPECT_FALSE(klv_tunnel_stats(nullptr, &stats));
  EXPECT_EQ(stats.handshake_ms, 7);
  EXPECT_EQ(klv_tunnel_last_handshake_ms(nullptr), -1);
  EXPECT_EQ(klv_tunnel_stream_open(nullptr), 0u);
  klv_tunnel_stream_input(nullptr, 1, line("x").data(), 1);
  klv_tunnel_stream_closed(nullptr, 1);
  klv_tunnel_set_names(nullptr, "");
  klv_tunnel_set_bypass(nullptr, "", nullptr);
  klv_tunnel_send_packets(nullptr, nullptr, nullptr, 1);
  klv_tunnel_stop(nullptr);
}

TEST(Tunnel, JunkGoesBeforeTheInitiationAndAnUnknownTransportIsUdp) {
  EchoNode node;
  Device device(node, 200);
  EXPECT_EQ(device.take(1), std::vector<Bytes>{line("1 handshake completed")});
  EXPECT_GE(node.junk(), node.params().jc);
  EXPECT_EQ(node.junk() % node.params().jc, 0u);
}

TEST(Tunnel, NamesAreAnsweredBeforeTheCallReturnsEvenWithoutANode) {
  EchoNode node;
  Device device(node, KLV_TRANSPORT_TLS);
  device.take(1);
  klv_tunnel_set_names(device.tunnel, "wiki=10.0.0.7;\xff");
  device.send({to_server(dns_query("wiki.internal"))});
  const auto heard = device.take(0);
  EXPECT_THAT(heard, ::testing::Contains(line("1 names: 1 entries")));
  EXPECT_TRUE(std::ranges::any_of(
      heard, [](ByteView bytes) { return text_of(bytes).ends_with({"\x0a\0\0\x07", 4}); }));
  EXPECT_EQ(klv_tunnel_last_handshake_ms(device.tunnel), -1);
}

class Carried : public ::testing::TestWithParam<uint8_t> {
 protected:
  EchoNode node;
};

INSTANTIATE_TEST_SUITE_P(Tunnel, Carried, ::testing::Values(KLV_TRANSPORT_UDP, KLV_TRANSPORT_HOST_STREAM));

TEST_P(Carried, Ipv4ComesBackInOrderAndIsCountedAndTheRestIsDropped) {
  Device device(node, GetParam());
  device.wait_until_up();
  std::vector<Bytes> packets;
  for (uint8_t i = 0; i < 110; ++i) packets.push_back(ip_packet(i < 100 ? 1380 : 30 + i, i));
  device.send({{}, Bytes(60, 0x60), ip_packet(65535)});
  device.send(packets);
  EXPECT_EQ(device.take(packets.size()), packets);

  klv_stats stats;
  ASSERT_TRUE(klv_tunnel_stats(device.tunnel, &stats));
  EXPECT_GE(stats.handshake_ms, 0);
  EXPECT_EQ(stats.rx_bytes, 20 + 100 * 1380 + 1345u);
  EXPECT_EQ(stats.tx_bytes, stats.rx_bytes);
}

TEST_P(Carried, AnAddressIsReportedBeforeTheAnswerThatHoldsIt) {
  Device device(node, GetParam());
  device.wait_until_up();
  klv_tunnel_set_bypass(device.tunnel, "example", Device::on_learned);
  const Bytes query = to_server(dns_query("a.example"));
  device.send({query});
  EXPECT_EQ(device.take(1), std::vector<Bytes>{query});
  const Bytes response = from_server(dns_response("a.example", {{"", engine::dns::Type::a, {192, 0, 2, 1}}}));
  device.send({response});
  EXPECT_EQ(device.take(2), (std::vector<Bytes>{line("192.0.2.1"), response}));
}

/// Where a TLS tunnel's node would be: it takes connections and never says a word.
UniqueFd silent_front(const EchoNode& node) {
  const auto endpoint = config::TunnelConfig::parse(node.config()).value().peer.tls.value().endpoint;
  const auto address = transport::SocketAddress::of(endpoint.host, endpoint.port).value();
  UniqueFd socket(::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
  EXPECT_EQ(::bind(socket.get(), address.data(), address.size()), 0);
  EXPECT_EQ(::listen(socket.get(), 8), 0);
  return socket;
}

class Used : public ::testing::TestWithParam<uint8_t> {};

// The engine's own TLS finds no node, or one that never answers its handshake, so it is stopped while it
// connects or waits to connect again.
INSTANTIATE_TEST_SUITE_P(Tunnel, Used,
                         ::testing::Values(KLV_TRANSPORT_UDP, KLV_TRANSPORT_TLS, KLV_TRANSPORT_HOST_STREAM));

// The sanitizers are the judges: a callback after the stop would reach a device that is gone.
TEST_P(Used, ThreadsMayUseItAtOnceAndStopItUnderLoad) {
  const std::vector<Bytes> packets = {
      ip_packet(1380), ip_packet(1380), to_server(dns_query("wiki.internal")),
      to_server(dns_query("example")),
      from_server(dns_response("example", {{"", engine::dns::Type::a, {192, 0, 2, 1}}}))};
  const auto use = [&](Device& device, int thread) {
    for (int round = 0; round < 60; ++round) {
      device.send(packets);
      klv_tunnel_last_handshake_ms(device.tunnel);
      klv_tunnel_set_names(device.tunnel, "wiki=10.0.0.7");
      klv_tunnel_set_bypass(device.tunnel, "example", Device::on_learned);
      if (round == 10 * thread)
        klv_tunnel_stream_closed(device.tunnel, klv_tunnel_stream_open(device.tunnel) - 1);
    }
  };
  const auto start_use_and_stop = [&] {
    for (int round = 0; round < 4; ++round) {
      EchoNode own_node;
      const bool is_tls = GetParam() == KLV_TRANSPORT_TLS;
      const UniqueFd front = is_tls && round % 2 ? silent_front(own_node) : UniqueFd();
      Device device(own_node, GetParam());
      if (!is_tls && round % 2) device.wait_until_up();
      std::vector<std::jthread> users;
      for (int thread = 1; thread <= 3; ++thread) users.emplace_back(use, std::ref(device), thread);
    }
  };
  const std::jthread other(start_use_and_stop);
  start_use_and_stop();
}

TEST(Tunnel, ANewStreamCarriesOnAtOnceWithTheSessionThatThereIs) {
  EchoNode node;
  Device device(node, KLV_TRANSPORT_HOST_STREAM);
  device.wait_until_up();
  EXPECT_EQ(klv_tunnel_stream_open(device.tunnel), 2u);
  device.send({ip_packet(99)});
  EXPECT_EQ(device.take(1), std::vector<Bytes>{ip_packet(99)});
}

}  // namespace
}  // namespace klv
