#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/base/key_value.h"
#include "core/crypto/fast_random.h"
#include "core/crypto/secret.h"

namespace klv::obfs {

/// WireGuard's messages, in the order of their type numbers 1 to 4.
enum Kind : uint8_t { initiation, response, cookie_reply, data };

/// The size of each kind of message; for data, the least.
inline constexpr std::array<size_t, 4> message_size = {148, 92, 64, 32};

/// How one network disguises its datagrams. The set is a secret of that network: whoever knows it can tell
/// the datagrams from noise.
struct Params {
  /// A handshake message's mask takes its nonce from the prefix.
  static constexpr uint32_t min_handshake_prefix = 8;
  /// With this much, a packet of 1380 bytes still fits a path of 1492.
  static constexpr uint32_t max_data_prefix = 32;
  /// Junk and handshakes fit the smallest IPv6 path.
  static constexpr uint32_t max_handshake_datagram = 1232;
  static constexpr uint32_t max_junk_count = 128;

  /// `jc` junk datagrams of `jmin` to `jmax` bytes go before each initiation.
  uint32_t jc = 0;
  uint32_t jmin = 0;
  uint32_t jmax = 0;
  /// By `Kind`: how many random bytes stand before the message, and what stands for its type number.
  std::array<uint32_t, 4> s{};
  std::array<uint32_t, 4> h{};

  static Params generate(FastRandom& random);

  /// Keys match in any case, and all eleven are required. The set that it gives is valid.
  static Result<Params> from_kv(std::span<const KeyValue> pairs);
  /// A text of nothing but those lines and comments.
  static Result<Params> parse(std::string_view text);
  static bool is_key(std::string_view key);

  /// Eleven "Key = value" lines, "Jc" to "H4".
  std::vector<std::string> to_kv() const;
  /// Those lines, each ended by a line feed.
  std::string to_text() const;

  /// A secret that depends on every value; `tag` names what it is for.
  Secret<32> derive(std::string_view tag) const;

  bool operator==(const Params&) const = default;
};

}  // namespace klv::obfs
