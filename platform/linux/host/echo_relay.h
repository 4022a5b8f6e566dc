#pragma once

#include "platform/linux/events/event_loop.h"

namespace klv::platform {

/// Carries an app's echo requests to a raw ICMP socket, and the replies back. The raw socket must stay with
/// root: whoever holds one can untie it from its device, and forge any packet on any network.
class EchoRelay {
 public:
  /// `app` is one end of a pair of packet sockets. `onEnd` runs once the other is closed, and destroys this.
  EchoRelay(EventLoop& loop, UniqueFd icmp, UniqueFd app, std::function<void()> onEnd);

 private:
  /// False when the app has gone.
  bool passRequest();
  void passReply();

  UniqueFd icmp_;
  UniqueFd app_;
  EventLoop::Watch requests_;
  EventLoop::Watch replies_;
};

}  // namespace klv::platform
