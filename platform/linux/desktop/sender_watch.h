#pragma once

#include <thread>

#include "core/base/unique_fd.h"
#include "platform/desktop/socket_table.h"
#include "platform/host/new_flow.h"

namespace klv::platform {

/// Hears from the extension's host of the flows that the machine begins, on a thread of its own, until it
/// is dropped or the host goes.
class SenderWatch : public SocketTable::Watch {
 public:
  /// Which of the user's sockets began them, if any.
  using Resolve = std::function<std::vector<RawConnection>(std::span<const NewFlow>)>;

  /// It hears nothing where no host that can tell of flows admits this user.
  static std::unique_ptr<SenderWatch> start(Resolve resolve, SocketTable::Senders onSenders);
  ~SenderWatch() override;

 private:
  SenderWatch(UniqueFd stop, std::jthread thread) : stop_(std::move(stop)), thread_(std::move(thread)) {}

  UniqueFd stop_;
  std::jthread thread_;
};

}  // namespace klv::platform
