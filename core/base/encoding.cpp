#include "core/base/encoding.h"

namespace klv {
namespace {

/// Digits that each stand for `bits` bits.
class Alphabet {
 public:
  constexpr Alphabet(std::string_view name, std::string_view digits)
      : name_(name), digits_(digits), bits_(std::countr_zero(digits.size())) {
    values_.fill(no_digit);
    for (size_t i = 0; i < digits.size(); ++i) values_[static_cast<uint8_t>(digits[i])] = i;
  }

  constexpr Alphabet in_either_case() const {
    Alphabet copy = *this;
    for (char c = 'a'; c <= 'z'; ++c) copy.values_[c - 'a' + 'A'] = values_[c];
    return copy;
  }

  std::string encode(ByteView bytes) const {
    std::string text((bytes.size() * 8 + bits_ - 1) / bits_, '\0');
    char* out = text.data();
    const unsigned mask = digits_.size() - 1;
    unsigned pending = 0, count = 0;
    for (uint8_t byte : bytes) {
      pending = pending << 8 | byte;
      for (count += 8; count >= bits_; count -= bits_) *out++ = digits_[pending >> (count - bits_) & mask];
    }
    if (count > 0) *out = digits_[pending << (bits_ - count) & mask];
    return text;
  }

  Result<Bytes> decode(std::string_view text) const {
    Bytes bytes(text.size() * bits_ / 8);
    uint8_t* out = bytes.data();
    unsigned pending = 0, count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t value = values_[static_cast<uint8_t>(text[i])];
      if (value == no_digit) return fail("invalid {}: bad character at offset {}", name_, i);
      pending = pending << bits_ | value;
      count += bits_;
      if (count >= 8) *out++ = pending >> (count -= 8);
    }
    if (count >= bits_) return fail("invalid {}: bad length", name_);
    if (pending & ((1u << count) - 1)) return fail("invalid {}: bad last character", name_);
    return bytes;
  }

 private:
  static constexpr uint8_t no_digit = 0xff;

  std::string_view name_;
  std::string_view digits_;
  unsigned bits_;
  std::array<uint8_t, 256> values_{};
};

constexpr Alphabet hex_digits = Alphabet("hex", "0123456789abcdef").in_either_case();
constexpr Alphabet standard("base64", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
constexpr Alphabet url_safe("base64", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

}  // namespace

std::string hex::encode(ByteView bytes) { return hex_digits.encode(bytes); }
Result<Bytes> hex::decode(std::string_view text) { return hex_digits.decode(text); }

std::string base64::encode(ByteView bytes) {
  std::string text = standard.encode(bytes);
  text.append(-text.size() % 4, '=');
  return text;
}

Result<Bytes> base64::decode(std::string_view text) {
  if (text.size() % 4 != 0) return fail("invalid base64: bad length");
  for (int i = 0; i < 2 && text.ends_with('='); ++i) text.remove_suffix(1);
  return standard.decode(text);
}

std::string base64url::encode(ByteView bytes) { return url_safe.encode(bytes); }
Result<Bytes> base64url::decode(std::string_view text) { return url_safe.decode(text); }

}  // namespace klv
