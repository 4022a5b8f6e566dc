#include "platform/linux/events/watched_channel.h"

#include <sys/socket.h>

namespace klv::platform {

WatchedChannel::WatchedChannel(EventLoop& loop, UniqueFd socket, FrameHandler onFrame, EndHandler onEnd)
    : channel_(std::move(socket)),
      watch_(std::in_place, loop, channel_.fd(), [this] { serve(); }),
      onFrame_(std::make_shared<FrameHandler>(std::move(onFrame))),
      onEnd_(std::move(onEnd)) {}

void WatchedChannel::sendFrame(ByteView bytes, UniqueFd descriptor) {
  if (!watch_) return;
  if (!channel_.send(bytes, std::move(descriptor))) ::shutdown(fd(), SHUT_RDWR);
  watch_->wantWritable(channel_.wantsToWrite());
}

Result<std::optional<Frame>> WatchedChannel::exchange() {
  // What the peer said before it went is still read: its end shows there.
  if (!channel_.flush()) ::shutdown(fd(), SHUT_RDWR);
  watch_->wantWritable(channel_.wantsToWrite());
  return channel_.receive();
}

// One frame a turn, so that no peer keeps the loop to itself.
void WatchedChannel::serve() {
  const auto frame = exchange();
  if (frame && !*frame) return;

  const auto onFrame = onFrame_;
  const Result<> handled = frame ? (*onFrame)((*frame)->bytes) : fail(frame.error());
  const bool wasDestroyed = onFrame.use_count() == 1;
  if (handled || wasDestroyed) return;
  watch_.reset();
  std::exchange(onEnd_, nullptr)(handled.error());
}

}  // namespace klv::platform
