#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/ip.h"
#include "core/crypto/hash.h"
#include "core/crypto/wg_keys.h"
#include "core/obfs/params.h"
#include "core/transport/host_port.h"

namespace klv::config {

struct TlsFront {
  transport::HostPort endpoint;
  std::string server_name;
  Hash pin;
};

/// What one device needs to reach one node; docs/formats.md has the text.
struct TunnelConfig {
  struct Interface {
    WgPrivateKey private_key;
    Ipv4 address;
    uint8_t prefix = 32;
    std::vector<Ipv4> dns;
    /// Without them the tunnel speaks plain WireGuard, and only over UDP.
    std::optional<obfs::Params> obfuscation;
  };

  struct Peer {
    /// These three are only shown to people. An empty one has no line.
    std::string name;
    std::string country;
    std::string time_zone;

    WgPublicKey public_key;
    transport::HostPort endpoint;
    /// There only when all three of its lines are.
    std::optional<TlsFront> tls;
    std::optional<Ipv4> node_address;
  };

  Interface interface;
  Peer peer;

  /// A failure names the key and never quotes a value.
  static Result<TunnelConfig> parse(std::string_view text);

  /// Fails for a value that would not stay on its line. The text holds the private key.
  Result<std::string> to_text() const;
};

}  // namespace klv::config
