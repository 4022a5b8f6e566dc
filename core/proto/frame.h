#pragma once

#include <initializer_list>

#include "core/base/bytes.h"
#include "core/base/result.h"

// Every body of the agent's API is a frame: byte strings, each behind its 32-bit little-endian length.

namespace klv::proto {

Bytes frame(std::span<const ByteView> parts);
inline Bytes frame(std::initializer_list<ByteView> parts) { return frame(std::span(parts)); }

/// The parts point into `bytes`.
Result<std::vector<ByteView>> unframe(ByteView bytes);

/// `unframe` for the routes that call every broken frame "bad framing", and any count of parts outside
/// `least` to `most` by the sentence `needs`.
Result<std::vector<ByteView>> unframe_counted(ByteView bytes, size_t least, size_t most,
                                              std::string_view needs);

}  // namespace klv::proto
