#pragma once

#include <thread>

#include "core/base/result.h"
#include "core/base/unique_fd.h"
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

  UniqueFd device_;
  std::function<void(Error)> onFailure_;
  std::jthread reader_;
};

}  // namespace klv::platform
