#include "core/base/der.h"

namespace klv::der {
namespace {

constexpr uint8_t sequence_tag = 0x30;
constexpr uint8_t version_tag = 0xa0;
constexpr uint8_t long_form = 0x80;

/// The serial number, the signature algorithm, the issuer, the validity and the subject.
constexpr int fields_before_key = 5;

std::optional<Element> sequence(ByteView bytes) {
  const auto element = tlv(bytes);
  return element && element->tag == sequence_tag ? element : std::nullopt;
}

}  // namespace

std::optional<Element> tlv(ByteView bytes) {
  if (bytes.size() < 2) return std::nullopt;
  size_t header = 2;
  size_t length = bytes[1];
  if (length >= long_form) {
    const size_t digits = length - long_form;
    if (digits < 1 || digits > 4 || bytes.size() < header + digits) return std::nullopt;
    length = 0;
    for (const uint8_t digit : bytes.subspan(header, digits)) length = length << 8 | digit;
    header += digits;
  }
  if (length > bytes.size() - header) return std::nullopt;
  return Element{bytes[0], bytes.first(header + length), bytes.subspan(header, length)};
}

std::optional<ByteView> spki(ByteView certificate) {
  const auto outer = sequence(certificate);
  const auto signed_fields = outer ? sequence(outer->content) : std::nullopt;
  if (!signed_fields) return std::nullopt;

  ByteView rest = signed_fields->content;
  const bool has_version = !rest.empty() && rest[0] == version_tag;
  for (int left = fields_before_key + has_version; left > 0; --left) {
    const auto field = tlv(rest);
    if (!field) return std::nullopt;
    rest = rest.subspan(field->whole.size());
  }
  const auto key = sequence(rest);
  return key ? std::optional(key->whole) : std::nullopt;
}

}  // namespace klv::der
