/*
 * Packs messages end to end into one buffer and runs the cipher over them in place, as a separate
 * step. Messages are recorded by offset, because the buffer may move as it grows.
 */
#include "core/wireguard/batches.h"

namespace klv::wireguard {

void OutgoingBatch::add_control(ByteView message) {
  messages_.push_back({bytes_.size(), message.size()});
  append(bytes_, message);
}

void OutgoingBatch::add_data(ByteView packet, size_t padded_size) {
  const Message message{bytes_.size(), padded_size + data_overhead, packet.size()};
  const DataHeader header = session_->next_header();
  append(bytes_, wire_bytes(header));
  append(bytes_, packet);
  // Makes room for the padding and the rest of the overhead: a 100-byte packet padded to 112 takes
  // 112 + `data_overhead` bytes.
  bytes_.resize(message.offset + message.size);
  messages_.push_back(message);
}

void OutgoingBatch::seal(Lane lane) {
  for (const Message& message : messages_) {
    // This tests presence, not size, so an empty packet is sealed too and only control messages
    // are skipped.
    if (message.packet_size) session_->seal(lane, bytes_of(message));
  }
}

void OutgoingBatch::clear() {
  session_.reset();
  messages_.clear();
  bytes_.clear();
}

void IncomingBatch::add(ByteView message) {
  messages_.push_back({bytes_.size(), message.size()});
  append(bytes_, message);
  // A run must have been begun first, since `back()` needs one.
  ++runs_.back().count;
}

void IncomingBatch::open(Lane lane) {
  for (const Run& run : runs_) {
    for (Message& message : messages_of(run))
      message.is_authentic = run.session->open(lane, bytes_of(message));
  }
}

}  // namespace klv::wireguard
