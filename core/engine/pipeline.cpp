#include "core/engine/pipeline.h"

namespace klv::engine {
namespace {

using wireguard::IncomingBatch;
using wireguard::OutgoingBatch;

/// From here on, the cipher takes longer than waking a thread for it.
constexpr size_t large_batch = 32 << 10;
/// Small enough to stay in a processor's own cache.
constexpr size_t full_batch = 128 << 10;

struct Portion {
  std::span<const ByteView> items;
  bool is_large;
};

/// Takes off the leading items that make one batch.
Portion take_portion(std::span<const ByteView>& items) {
  size_t count = 0, bytes = 0;
  while (count < items.size() && bytes < full_batch) bytes += items[count++].size();
  return {std::exchange(items, items.subspan(count)).first(count), bytes >= large_batch};
}

}  // namespace

Pipeline::Pipeline(wireguard::Peer& peer, Ends ends)
    : peer_(peer),
      ends_(std::move(ends)),
      outgoing_("klv-seal", &OutgoingBatch::seal, ends_.transmit),
      incoming_("klv-open", &IncomingBatch::open, std::bind_front(&Pipeline::accept, this)) {}

void Pipeline::send(std::span<const ByteView> packets) {
  const std::lock_guard lock(send_mutex_);
  do {
    const Portion portion = take_portion(packets);
    OutgoingBatch& batch = outgoing_.next();
    peer_.stage(portion.items, wireguard::Moment::now(), batch);
    outgoing_.go(portion.is_large);
  } while (!packets.empty());
}

void Pipeline::receive(std::span<const ByteView> messages, wireguard::Uptime now) {
  while (!messages.empty()) {
    const Portion portion = take_portion(messages);
    // A tunnel hears one node alone, so there are no sources to tell apart.
    if (peer_.stage(portion.items, {}, now, incoming_.next()).answer_due) ends_.answer_due();
    incoming_.go(portion.is_large);
  }
}

void Pipeline::accept(IncomingBatch& batch) {
  accepted_.clear();
  if (peer_.accept(batch, accepted_).answer_due) ends_.answer_due();
  if (!accepted_.empty()) ends_.deliver(accepted_);
}

}  // namespace klv::engine
