/*
 * Writes a server's description as seven framed fields with the node's signature as an eighth
 * part, and reads it back. Reading checks the count first, then the signature, and only then lets
 * record_of interpret the fields. Absent optional values still take their place in the frame, as
 * empty text or a default hash, so each field keeps a fixed index.
 */
#include "core/proto/node_record.h"

#include "core/base/binary.h"
#include "core/base/text.h"
#include "core/proto/frame.h"

namespace klv::proto {
namespace {

constexpr std::string_view node_record_tag = "klv-noderecord-v1";
constexpr size_t field_count = 7;
constexpr std::string_view damaged = "the server's record is damaged";

// The tag keeps a signature made for a record from fitting another kind of message signed with the
// same key.
Bytes signed_message(const PublicKey& node, ByteView fields) {
  return Writer().raw(bytes_of(node_record_tag)).write(node).raw(fields).take();
}

std::optional<std::string> unless_empty(ByteView text) {
  if (text.empty()) return std::nullopt;
  return lossy_utf8(text_of(text));
}

// Needs all seven fields in the order in which signed_by writes them, as the indices are not
// checked here.
Result<NodeRecord> record_of(std::span<const ByteView> fields) {
  const auto tls_pin = decode<Hash>(fields[2]);
  const auto wg_key = decode<WgPublicKey>(fields[3]);
  const auto exit = decode<bool>(fields[6]);
  if (!tls_pin || !wg_key || !exit) return fail("{}", damaged);

  NodeRecord record{.name = lossy_utf8(text_of(fields[0])),
                    .wg_key = *wg_key,
                    .country = unless_empty(fields[4]),
                    .time_zone = unless_empty(fields[5]),
                    .exit = *exit};
  // The comma separates endpoints, so an endpoint cannot contain one. Empty pieces are dropped, so
  // a record without endpoints reads back as an empty list.
  for (const std::string_view endpoint : split(text_of(fields[1]), ',')) {
    if (!endpoint.empty()) record.endpoints.push_back(lossy_utf8(endpoint));
  }
  // signed_by writes the default hash for a missing pin, so it is read as none.
  if (*tls_pin != Hash()) record.tls_pin = *tls_pin;
  return record;
}

}  // namespace

Bytes NodeRecord::signed_by(const SecretKey& node) const {
  Bytes bytes =
      frame({bytes_of(name), bytes_of(fmt::to_string(fmt::join(endpoints, ","))), tls_pin.value_or(Hash()),
             wg_key, bytes_of(country.value_or("")), bytes_of(time_zone.value_or("")), encode(exit)});
  // The signature covers the framed fields as they stand before it is appended. Two frames in a
  // row form one frame, so the result reads back as eight parts.
  append(bytes, frame({node.sign(signed_message(node.public_key(), bytes))}));
  return bytes;
}

Result<NodeRecord> NodeRecord::from_signed(ByteView bytes, const PublicKey& node) {
  const auto parts = KLV_TRY(unframe_counted(bytes, field_count + 1, field_count + 1, damaged));
  const auto fields = std::span(parts).first(field_count);
  const auto signature = decode<Signature>(parts.back());
  // A list of parts has just one framed form, so framing the seven views again restores the bytes
  // that were signed.
  if (!signature || !node.verify(signed_message(node, frame(fields)), *signature)) {
    return fail("the server's record is not signed by that server");
  }
  return record_of(fields);
}

}  // namespace klv::proto
