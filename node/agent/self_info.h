#pragma once

#include <optional>
#include <string>

#include "core/base/files.h"
#include "core/crypto/hash.h"

namespace klv::agent {

/// What set-up found out about this machine. The agent keeps the node's record in every network in line
/// with it.
struct SelfInfo {
  /// Each is "host:port".
  std::vector<std::string> endpoints;
  std::optional<Hash> tls_pin;
  std::optional<std::string> country;
  std::optional<std::string> time_zone;

  static fs::path file(const fs::path& state) { return state / "self.conf"; }

  /// Whatever makes no sense is passed over.
  static SelfInfo parse(std::string_view text);
  std::string format() const;

  bool operator==(const SelfInfo&) const = default;
};

}  // namespace klv::agent
