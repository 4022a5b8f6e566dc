#pragma once

#include <mutex>

#include "core/engine/carrier.h"
#include "core/engine/host.h"
#include "core/engine/waker.h"
#include "core/transport/shape.h"
#include "core/transport/token.h"

namespace klv::engine {

/// Padded frames over byte streams that somebody else connects, one after another.
///
/// The sink gets whole frames only, the first of them behind the token. So it may drop any later call when
/// its own queue is full, and the stream stays readable.
class StreamCarrier final : public Carrier {
 public:
  static constexpr size_t max_chunk = 65536;

  /// `tunnel` wakes the thread that tells the sink of a stream's beginning and end.
  StreamCarrier(const obfs::Params& params, StreamSink sink, Inlet inlet, Log log, const Waker& tunnel);

  // From any thread. They never wait for a sender, so the sink may block on the thread that calls them.

  StreamId open();
  void input(StreamId stream, ByteView bytes);
  void close(StreamId stream);

  bool begin_batch() override;
  MutableByteView reserve(size_t size) override;
  void commit() override;
  void end_batch(Uptime now) override;
  void tick(Uptime now, bool unanswered) override;

 private:
  struct Latest {
    StreamId id = 0;
    bool is_open = false;
    Uptime heard_at{};
  };

  Latest latest();
  bool note_input(StreamId stream, Uptime now);
  Result<> unframe(ByteView chunk);
  void flush();

  const transport::Token token_;
  const StreamSink sink_;
  const Inlet inlet_;
  const Log log_;
  const Waker& tunnel_;

  /// Never held across a call.
  std::mutex latest_mutex_;
  Latest latest_;

  // Under the carrier lock.
  StreamId writing_ = 0;
  StreamId last_ended_ = 0;
  FastRandom random_;
  Bytes outgoing_;
  size_t used_ = 0;
  size_t reserved_ = 0;
  Uptime chaff_at_{};

  std::mutex input_mutex_;
  StreamId reading_ = 0;
  transport::frame_codec::Reader reader_;
  std::vector<ByteView> messages_;
};

}  // namespace klv::engine
