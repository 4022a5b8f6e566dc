#pragma once

#include <deque>
#include <optional>

#include "core/base/files.h"

namespace klv::platform {

struct Frame {
  Bytes bytes;
  /// Passed along with the bytes, if any.
  UniqueFd descriptor;
};

/// Frames over a Unix stream socket, each behind its 32-bit length. It waits only if its socket does, so it
/// fits any event loop. After a failure to receive or to flush it is of no further use.
class Channel {
 public:
  static constexpr size_t maxFrameSize = 4 << 20;
  /// What may wait for a peer that does not read.
  static constexpr size_t maxBacklog = 4 * maxFrameSize;

  explicit Channel(UniqueFd socket) : socket_(std::move(socket)) {}

  /// A channel that does not wait, to whoever listens at `path`.
  static Result<Channel> connect(const fs::path& path);

  int fd() const { return socket_.get(); }

  /// Queues the frame and writes what the socket takes. One that breaks a bound is refused whole.
  Result<> send(ByteView bytes, UniqueFd descriptor = {});

  /// While this holds, `flush` is due whenever the socket is writable.
  bool wantsToWrite() const { return !outgoing_.empty(); }
  Result<> flush();

  /// Nothing while the next frame is incomplete. The peer's end is a failure.
  Result<std::optional<Frame>> receive();

 private:
  /// Reads until `incoming_` holds `size` bytes; false when the socket has no more for now.
  Result<bool> fill(size_t size);

  UniqueFd socket_;
  Frame incoming_;
  std::deque<Frame> outgoing_;
  size_t sentOfFirst_ = 0;
  size_t backlog_ = 0;
};

}  // namespace klv::platform
