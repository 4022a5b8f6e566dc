#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace klv {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;
using MutableByteView = std::span<uint8_t>;

inline ByteView bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string_view text_of(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline Bytes copy_of(ByteView bytes) { return {bytes.begin(), bytes.end()}; }
inline void append(Bytes& to, ByteView bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Integers at any alignment. The caller has checked that `sizeof(T)` bytes are there.

static_assert(std::endian::native == std::endian::little);

template <std::unsigned_integral T>
T load_le(const uint8_t* from) {
  T value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

template <std::unsigned_integral T>
T load_be(const uint8_t* from) {
  return std::byteswap(load_le<T>(from));
}

template <std::unsigned_integral T>
void store_le(uint8_t* to, std::type_identity_t<T> value) {
  std::memcpy(to, &value, sizeof value);
}

template <std::unsigned_integral T>
void store_be(uint8_t* to, std::type_identity_t<T> value) {
  store_le<T>(to, std::byteswap(value));
}

}  // namespace klv
