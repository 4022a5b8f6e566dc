#pragma once

#include <thread>

#include <sys/eventfd.h>

#include "core/base/answer_wait.h"
#include "core/base/result.h"
#include "core/base/unique_fd.h"
#include "core/base/wakefulness.h"
#include "platform/provider/packet_flow.h"

namespace klv::platform {

/// The packets of a `TunDevice`, at their size on the wire however large the kernel passes them.
class TunFlow final : public PacketFlow {
 public:
  /// `onFailure` runs on the reading thread when the device is gone.
  TunFlow(UniqueFd device, std::function<void(Error)> onFailure)
      : device_(std::move(device)), onFailure_(std::move(onFailure)) {}

  void startReading(PacketSink sink) override;
  void stopReading() override { reader_ = {}; }
  void writePackets(PacketBatch batch) override;

 private:
  Result<> readUntil(const std::stop_token& stop, const PacketSink& sink);

  /// For the local answer to a lone packet that came from the tunnel.
  void stayAwake();

  UniqueFd device_;
  std::function<void(Error)> onFailure_;
  AnswerWait answers_;
  Wakefulness wakefulness_;
  /// Wakes the reader, to stop or to stay awake.
  const UniqueFd wakeUp_{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
  const int wakeUpError_ = wakeUp_ ? 0 : errno;
  std::jthread reader_;
};

}  // namespace klv::platform
