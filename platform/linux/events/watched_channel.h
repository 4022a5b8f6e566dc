#pragma once

#include "core/base/binary.h"
#include "platform/host/channel.h"
#include "platform/linux/events/event_loop.h"

namespace klv::platform {

/// A channel that an event loop serves. Either handler may destroy it.
class WatchedChannel {
 public:
  /// A failure ends the channel.
  using FrameHandler = std::function<Result<>(ByteView)>;
  /// Runs at most once, and never from within `send`.
  using EndHandler = std::function<void(const Error&)>;

  /// `socket` must not block.
  WatchedChannel(EventLoop& loop, UniqueFd socket, FrameHandler onFrame, EndHandler onEnd);

  int fd() const { return channel_.fd(); }

  /// A message that cannot be sent ends the channel.
  template <class Message>
  void send(const Message& message, UniqueFd descriptor = {}) {
    sendFrame(encode(message), std::move(descriptor));
  }

 private:
  void sendFrame(ByteView bytes, UniqueFd descriptor);
  void serve();
  Result<std::optional<Frame>> exchange();

  Channel channel_;
  std::optional<EventLoop::Watch> watch_;
  std::shared_ptr<FrameHandler> onFrame_;
  EndHandler onEnd_;
};

}  // namespace klv::platform
