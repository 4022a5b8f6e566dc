#pragma once

#include <map>
#include <optional>

#include "core/base/files.h"
#include "core/base/ip.h"
#include "core/crypto/wg_keys.h"
#include "node/agent/runner.h"

// The node's WireGuard interface, as `wg` and `ip` show and change it.

namespace klv::agent {

inline fs::path wg_key_file(const fs::path& state) { return state / "wg.key"; }

/// Creates the interface and brings it up, unless it exists, and returns its public key as `wg` prints it.
/// One that a failed run has left without a key is finished. The private key is kept in `state`, and made
/// when there is none.
Result<std::string> ensure_interface(Runner& runner, const std::string& name, uint16_t port,
                                     const fs::path& state);

/// An address with the prefix length of the subnet that it lies in.
struct InterfaceAddress {
  Ipv4 address;
  uint8_t prefix = 0;

  std::string to_string() const { return fmt::format("{}/{}", address, prefix); }
  bool operator==(const InterfaceAddress&) const = default;
};

/// A peer has an address if its allowed IPs are exactly one /32.
using CurrentPeers = std::map<WgPublicKey, std::optional<Ipv4>>;

class Interface {
 public:
  Interface(Runner& runner, std::string name) : runner_(runner), name_(std::move(name)) {}

  Result<std::string> public_key();

  Result<CurrentPeers> peers();
  Result<> set_peer(const WgPublicKey& key, Ipv4 address);
  Result<> remove_peer(const WgPublicKey& key);

  /// Adds those that are missing.
  Result<> add_addresses(std::span<const InterfaceAddress> wanted);
  /// Removes it if it is there.
  Result<> remove_address(const InterfaceAddress& address);

 private:
  Result<std::string> list_addresses();

  Runner& runner_;
  std::string name_;
};

}  // namespace klv::agent
