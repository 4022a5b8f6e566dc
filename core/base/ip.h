#pragma once

#include <compare>
#include <optional>
#include <string>
#include <tuple>

#include "core/base/fixed_bytes.h"

namespace klv {

struct Ipv4 {
  /// In host order: 10.0.0.1 is 0x0a000001.
  uint32_t value = 0;

  constexpr Ipv4() = default;
  constexpr explicit Ipv4(uint32_t number) : value(number) {}
  constexpr Ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
      : value(uint32_t{a} << 24 | b << 16 | c << 8 | d) {}

  /// Exactly four decimal numbers of up to three digits. A leading zero does not make one octal.
  static std::optional<Ipv4> parse(std::string_view text);
  std::string to_string() const;

  auto operator<=>(const Ipv4&) const = default;
  static auto fields(auto& self) { return std::tie(self.value); }
};

struct Ipv6 : FixedBytes<Ipv6, 16> {
  static std::optional<Ipv6> parse(std::string_view text);
  std::string to_string() const;
};

struct Subnet4 {
  /// Its host bits are zero.
  Ipv4 network;
  uint8_t prefix = 0;

  /// The subnet of that length, at most 32, around `address`.
  static constexpr Subnet4 of(Ipv4 address, uint8_t prefix) {
    return {Ipv4(address.value & Subnet4{{}, prefix}.mask().value), prefix};
  }

  /// "address/prefix"; host bits are cleared.
  static std::optional<Subnet4> parse(std::string_view text);
  std::string to_string() const;

  constexpr uint64_t size() const { return uint64_t{1} << (32 - prefix); }
  constexpr Ipv4 mask() const { return Ipv4(static_cast<uint32_t>(~(size() - 1))); }
  constexpr Ipv4 last() const { return Ipv4(network.value | ~mask().value); }

  constexpr bool contains(Ipv4 address) const { return of(address, prefix) == *this; }
  constexpr bool contains(Subnet4 other) const { return other.prefix >= prefix && contains(other.network); }
  constexpr bool overlaps(Subnet4 other) const { return contains(other) || other.contains(*this); }

  /// To be asked of one that was decoded, before anything else.
  constexpr bool is_normalised() const { return prefix <= 32 && contains(network); }

  auto operator<=>(const Subnet4&) const = default;
  static auto fields(auto& self) { return std::tie(self.network, self.prefix); }
};

}  // namespace klv

template <class T>
  requires std::same_as<T, klv::Ipv4> || std::same_as<T, klv::Ipv6> || std::same_as<T, klv::Subnet4>
struct fmt::formatter<T> : formatter<string_view> {
  auto format(const T& value, format_context& context) const {
    return formatter<string_view>::format(value.to_string(), context);
  }
};
