#pragma once

#include "core/wireguard/peer.h"

namespace klv::wireguard::testing {

/// An IPv4 packet of that size, filled with `mark`.
Bytes ip_packet(size_t size, uint8_t mark = 0);

/// A peer whose messages and packets are plain lists.
class Station {
 public:
  Station(const WgPrivateKey& local, const WgPublicKey& remote, const Peer::Options& options = {});

  /// Gives the messages that go out.
  std::vector<Bytes> send(const std::vector<Bytes>& packets, Moment now);
  /// Gives the packets that come of the messages.
  std::vector<Bytes> receive(std::vector<Bytes> messages, Moment now, std::string_view source = "here");

  Peer peer;
};

}  // namespace klv::wireguard::testing
