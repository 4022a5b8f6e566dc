#include "platform/linux/tun/tun_flow.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/uio.h>

#include "platform/linux/tun/coalescer.h"
#include "platform/linux/tun/segmenter.h"

namespace klv::platform {
namespace {

/// A batch of this many bytes is worth its system calls, and leaves without waiting for more.
constexpr size_t ampleBatch = 32 << 10;

iovec pieceOf(ByteView bytes) { return {const_cast<uint8_t*>(bytes.data()), bytes.size()}; }

}  // namespace

void TunFlow::startReading(PacketSink sink) {
  reader_ = std::jthread([this, sink = std::move(sink)](const std::stop_token& stop) {
    ::pthread_setname_np(::pthread_self(), "packets");
    if (const auto ended = readUntil(stop, sink); !ended) onFailure_(ended.error());
  });
}

Result<> TunFlow::readUntil(const std::stop_token& stop, const PacketSink& sink) {
  if (!wakeUp_) {
    errno = wakeUpError_;
    return fail_errno("make an event");
  }
  const std::stop_callback wakeUp(stop, [&] { ::eventfd_write(wakeUp_.get(), 1); });
  std::array waitFor{pollfd{device_.get(), POLLIN}, pollfd{wakeUp_.get(), POLLIN}};

  Segmenter segmenter(sink);
  Bytes frame(sizeof(OffloadHeader) + maxPacketSize);
  while (!stop.stop_requested()) {
    const ssize_t size = ::read(device_.get(), frame.data(), frame.size());
    if (size >= 0) {
      if (answers_.received(AnswerWait::Clock::now())) wakefulness_.end();
      segmenter.add(ByteView(frame).first(std::min<size_t>(size, frame.size())));
      if (segmenter.bytesHeld() >= ampleBatch) segmenter.flush();
    } else if (errno == EAGAIN) {
      segmenter.flush();
      const bool sleeps = wakefulness_.may_sleep(AnswerWait::Clock::now());
      ::poll(waitFor.data(), waitFor.size(), sleeps ? -1 : 0);
      wakefulness_.woke();
      eventfd_t count;
      if (waitFor[1].revents) ::eventfd_read(wakeUp_.get(), &count);
    } else if (errno != EINTR) {
      return fail_errno("read the tunnel interface");
    }
  }
  return {};
}

void TunFlow::stayAwake() {
  const auto now = AnswerWait::Clock::now();
  const auto wait = answers_.sent(now);
  if (wait.count() > 0 && wakefulness_.stay_awake_until(now + wait)) ::eventfd_write(wakeUp_.get(), 1);
}

void TunFlow::writePackets(PacketBatch batch) {
  if (batch.count == 1 && batch.lengths[0] <= AnswerWait::lone_size && wakefulness_.asleep()) stayAwake();
  std::array<iovec, 1 + CoalescedFrame::maxPackets> pieces;
  while (batch.count > 0) {
    const CoalescedFrame frame(batch);
    pieces[0] = pieceOf(frame.head());
    for (size_t index = 0; index < frame.packetCount(); ++index)
      pieces[1 + index] = pieceOf(frame.body(index));
    // A packet that the kernel refuses is lost, as on any link.
    std::ignore = ::writev(device_.get(), pieces.data(), static_cast<int>(1 + frame.packetCount()));
    batch = batch.after(frame.packetCount());
  }
}

}  // namespace klv::platform
