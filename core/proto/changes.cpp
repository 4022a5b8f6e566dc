#include "core/proto/changes.h"

#include "core/base/binary.h"
#include "core/base/text.h"
#include "core/proto/frame.h"

namespace klv::proto {

using netstate::Change;

Bytes encode_changes(std::span<const Change> changes) {
  Writer writer;
  for (const Change& change : changes) writer.write(change.to_bytes());
  return writer.take();
}

Result<std::vector<Change>> decode_changes(ByteView bytes) {
  return decode_change_parts(KLV_TRY(unframe(bytes)));
}

Result<std::vector<Change>> decode_change_parts(std::span<const ByteView> parts) {
  std::vector<Change> changes;
  for (const ByteView part : parts) changes.push_back(KLV_TRY(Change::from_bytes(part)));
  return changes;
}

std::string heads_header(std::span<const Hash> heads) {
  std::string value;
  for (const Hash& head : heads) {
    if (!value.empty()) value += ',';
    value += head.to_hex();
  }
  return value;
}

std::vector<Hash> parse_heads_header(std::string_view value) {
  // One item at a time: the value may be megabytes of commas, each of which a list of pieces would keep.
  std::vector<Hash> heads;
  while (!value.empty()) {
    const size_t end = std::min(value.find(','), value.size());
    if (const auto head = Hash::from_hex(trim(value.substr(0, end)))) heads.push_back(*head);
    value.remove_prefix(std::min(end + 1, value.size()));
  }
  return heads;
}

}  // namespace klv::proto
