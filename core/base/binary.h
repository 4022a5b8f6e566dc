#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "core/base/bytes.h"
#include "core/base/fixed_bytes.h"
#include "core/base/result.h"

// The one binary encoding: little-endian integers, a 32-bit count before a text or list, a 0 or 1 before an
// optional value, and a variant's index as a one-byte tag. Each value has exactly one form.
//
// A struct takes part by naming its members in wire order:
//
//   static auto fields(auto& self) { return std::tie(self.name, self.expires); }

namespace klv {

template <class T>
concept HasFields = requires(T& value) { T::fields(value); };

/// An enum that counts up from zero takes part, as a one-byte tag, through a `last_value` declared beside it.
template <class T>
concept HasLastValue = std::is_enum_v<T> && requires(T value) { last_value(value); };

/// A list that `fields` bounds. A longer one is refused as soon as its count is read, before anything is
/// allocated for it: a count costs four bytes, and an item in memory can cost far more than on the wire.
template <size_t Limit, class List>
struct AtMost {
  /// A plural, as in "more than 16 endpoints".
  std::string_view what;
  List& items;
};

template <size_t Limit, class T>
AtMost<Limit, T> at_most(std::string_view what, T& items) {
  return {what, items};
}

class Writer {
 public:
  template <class... Ts>
  Writer& write(const Ts&... values) {
    (put(values), ...);
    return *this;
  }

  /// Without a count in front.
  Writer& raw(ByteView bytes) {
    append(out_, bytes);
    return *this;
  }

  Bytes take() { return std::move(out_); }

 private:
  template <std::unsigned_integral T>
  void put(T value) {
    raw({reinterpret_cast<const uint8_t*>(&value), sizeof value});
  }
  void put(ByteView bytes) { write(static_cast<uint32_t>(bytes.size())).raw(bytes); }
  void put(const Bytes& bytes) { put(ByteView(bytes)); }
  void put(std::string_view text) { put(bytes_of(text)); }

  template <class Self, size_t N>
  void put(const FixedBytes<Self, N>& value) {
    raw(value.bytes);
  }
  template <class T>
  void put(const std::optional<T>& value) {
    put(value.has_value());
    if (value) put(*value);
  }
  template <class T>
  void put(const std::vector<T>& values) {
    put(static_cast<uint32_t>(values.size()));
    for (const T& value : values) put(value);
  }
  template <class... Ts>
  void put(const std::variant<Ts...>& value) {
    std::visit([&](const auto& held) { write(static_cast<uint8_t>(value.index()), held); }, value);
  }
  void put(HasLastValue auto value) { put(static_cast<uint8_t>(value)); }
  template <size_t Limit, class List>
  void put(const AtMost<Limit, List>& list) {
    put(list.items);
  }
  template <HasFields T>
  void put(const T& value) {
    std::apply([&](const auto&... members) { write(members...); }, T::fields(value));
  }

  Bytes out_;
};

/// The first failure sticks, and later reads give zeros: read everything, then ask `finish` once.
/// Memory grows only with the bytes that were really read, never with what a count claims.
class Reader {
 public:
  explicit Reader(ByteView bytes) : rest_(bytes) {}

  template <class... Ts>
  Reader& read(Ts&... values) {
    (get(values), ...);
    return *this;
  }

  template <class T>
  T read() {
    T value{};
    get(value);
    return value;
  }

  /// The next `count` bytes, or none when there are fewer.
  ByteView raw(size_t count) {
    if (count > rest_.size()) {
      reject("truncated");
      return {};
    }
    return std::exchange(rest_, rest_.subspan(count)).first(count);
  }

  void reject(std::string_view reason) {
    if (ok()) failure_ = reason;
    rest_ = {};
  }

  bool ok() const { return failure_.empty(); }
  ByteView rest() const { return rest_; }

  /// Fails if a read did, or if bytes are left over.
  Result<> finish() const {
    if (!ok()) return fail("{}", failure_);
    if (!rest_.empty()) return fail("trailing bytes");
    return {};
  }

 private:
  template <std::unsigned_integral T>
  void get(T& value) {
    const ByteView bytes = raw(sizeof value);
    value = bytes.empty() ? 0 : load_le<T>(bytes.data());
  }
  void get(bool& value) {
    const auto byte = read<uint8_t>();
    if (byte > 1) reject("bad flag");
    value = byte == 1;
  }
  void get(ByteView& bytes) { bytes = raw(read<uint32_t>()); }
  void get(Bytes& bytes) { bytes = copy_of(read<ByteView>()); }
  void get(std::string& text) { text = text_of(read<ByteView>()); }

  template <class Self, size_t N>
  void get(FixedBytes<Self, N>& value) {
    std::ranges::copy(raw(N), value.bytes.begin());
  }
  template <class T>
  void get(std::optional<T>& value) {
    value.reset();
    if (read<bool>()) value = read<T>();
  }
  template <class T>
  void get(std::vector<T>& values) {
    values.clear();
    for (auto count = read<uint32_t>(); count > 0 && ok(); --count) values.push_back(read<T>());
  }
  template <size_t Limit, class T>
  void get(AtMost<Limit, std::vector<T>>& list) {
    list.items.clear();
    const auto count = read<uint32_t>();
    if (count > Limit) return reject(fmt::format("more than {} {}", Limit, list.what));
    list.items.reserve(count);
    for (auto left = count; left > 0 && ok(); --left) list.items.push_back(read<T>());
  }
  template <class... Ts>
  void get(std::variant<Ts...>& value) {
    const auto tag = read<uint8_t>();
    size_t index = 0;
    // NOLINTNEXTLINE(*-assignment-in-if-*): the tag's own type is read
    if (!((index++ == tag && (value = read<Ts>(), true)) || ...)) reject("unknown tag");
  }
  template <HasLastValue T>
  void get(T& value) {
    value = static_cast<T>(read<uint8_t>());
    if (value > last_value(value)) reject("unknown tag");
  }
  template <HasFields T>
  void get(T& value) {
    std::apply([&](auto&&... members) { read(members...); }, T::fields(value));
  }

  ByteView rest_;
  std::string failure_;
};

template <class... Ts>
Bytes encode(const Ts&... values) {
  return Writer().write(values...).take();
}

/// `values` behind a tag that names their kind and version: what gets signed or hashed.
template <class... Ts>
Bytes encode_tagged(std::string_view tag, const Ts&... values) {
  return Writer().raw(bytes_of(tag)).write(values...).take();
}

/// `bytes` must hold one `T` and nothing else.
template <class T>
Result<T> decode(ByteView bytes) {
  Reader reader(bytes);
  T value = reader.read<T>();
  KLV_TRY(reader.finish());
  return value;
}

}  // namespace klv
