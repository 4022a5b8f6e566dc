#pragma once

#include <thread>

#include "core/config/tunnel_config.h"
#include "core/engine/waker.h"
#include "core/obfs/codec.h"
#include "core/transport/frame_codec.h"
#include "core/transport/udp_socket.h"
#include "core/wireguard/testing/station.h"

namespace klv::engine::testing {

/// A node for one device, which sends every packet back. It listens for disguised datagrams on the loopback
/// interface, and takes streams by hand.
class EchoNode {
 public:
  /// The node's end of one stream. It throws at bytes that a real node would refuse.
  class Stream {
   public:
    explicit Stream(EchoNode& node) : node_(&node) {}

    /// Takes the device's next bytes, and gives the node's.
    Bytes answer(Bytes bytes);

   private:
    EchoNode* node_;
    bool has_token_ = false;
    transport::frame_codec::Reader reader_;
  };

  EchoNode();

  /// The device's configuration text.
  std::string config() const { return config_.to_text().value(); }
  const obfs::Params& params() const { return *config_.interface.obfuscation; }

  /// How many datagrams did not decode.
  size_t junk() const { return junk_; }

 private:
  std::vector<Bytes> echo(std::vector<Bytes> messages);
  void serve(std::stop_token stop);

  const WgPrivateKey key_ = WgPrivateKey::generate();
  const transport::UdpSocket socket_;
  const config::TunnelConfig config_;
  const Waker waker_;

  std::mutex mutex_;
  wireguard::testing::Station station_;
  std::atomic<size_t> junk_ = 0;
  std::jthread thread_;
};

}  // namespace klv::engine::testing
