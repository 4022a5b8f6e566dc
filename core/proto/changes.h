#pragma once

#include "core/netstate/change.h"

// What a node answers with: a list of changes and, to a sync, the heads of its log.

namespace klv::proto {

/// A frame with one part for each change. Two frames in a row are one frame, so a list can end another.
Bytes encode_changes(std::span<const netstate::Change> changes);
Result<std::vector<netstate::Change>> decode_changes(ByteView bytes);
Result<std::vector<netstate::Change>> decode_change_parts(std::span<const ByteView> parts);

constexpr std::string_view heads_header_name = "X-Klv-Heads";

std::string heads_header(std::span<const Hash> heads);
/// Whatever is no hash is skipped.
std::vector<Hash> parse_heads_header(std::string_view value);

}  // namespace klv::proto
