#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/base/bytes.h"

namespace klv::engine {

enum class LogLevel { info = 1, error = 3 };
using Log = std::function<void(LogLevel level, const std::string& line)>;

/// Counts up from 1.
using StreamId = uint64_t;
/// Takes bytes for the node, or nothing when the engine has ended that stream.
using StreamSink = std::function<void(StreamId stream, std::optional<ByteView> bytes)>;

/// What a tunnel calls, on its own threads or on the thread of the call that caused it. Bytes are valid only
/// during the call.
struct Host {
  /// At least one packet.
  std::function<void(std::span<const ByteView> packets)> write;
  Log log;
  /// Only for `Transport::host_stream`.
  StreamSink stream;
};

}  // namespace klv::engine
