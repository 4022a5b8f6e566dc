/*
 * Fills outgoing batches and writes them out. `stage` has `plan` decide under the lock what is
 * due, then fills the batch outside it; after sealing, `transmit` copies the messages to the
 * outlet. Without a usable session, packets wait in `held_` for a later `stage`.
 */
#include "core/wireguard/peer.h"

namespace klv::wireguard {
namespace {

size_t padded_size(size_t size, size_t mtu) {
  constexpr size_t multiple = 16;
  // With an mtu of 1380, 20 bytes become 32 and 1377 become 1380 instead of 1392. A packet already
  // over the mtu is only rounded, 1381 to 1392.
  const size_t rounded = (size + multiple - 1) / multiple * multiple;
  return size <= mtu ? std::min(rounded, mtu) : rounded;
}

}  // namespace

void Peer::stage(std::span<const ByteView> packets, Moment now, OutgoingBatch& batch) {
  Errands errands = plan(!packets.empty(), now);
  if (errands.cookie_reply) batch.add_control(wire_bytes(*errands.cookie_reply));
  if (errands.response) batch.add_control(wire_bytes(*errands.response));
  if (errands.initiation) batch.add_control(wire_bytes(*errands.initiation));
  if (!errands.session) return hold(packets);

  batch.session_ = std::move(errands.session);
  const auto add = [&](ByteView packet) {
    // Asked again for each packet, because the session can run out within a batch. Packets after
    // that point are dropped, not held.
    if (!batch.session_->is_exhausted()) batch.add_data(packet, padded_size(packet.size(), options_.mtu));
  };
  if (errands.keepalive) add({});
  // Held packets are older than the new ones, so they go first.
  for (; !held_.empty(); held_.pop_front()) add(held_.front());
  std::ranges::for_each(packets, add);
}

void Peer::transmit(OutgoingBatch& batch, Outlet& outlet) {
  uint64_t bytes = 0;
  for (const OutgoingBatch::Message& message : batch.messages_) {
    const MutableByteView room = outlet.reserve(message.size);
    if (room.empty()) continue;
    std::memcpy(room.data(), batch.bytes_of(message).data(), message.size);
    outlet.commit();
    bytes += message.packet_size.value_or(0);
  }
  tx_bytes_ += bytes;
  batch.clear();
}

Peer::Errands Peer::plan(bool has_packets, Moment now) {
  const std::lock_guard lock(mutex_);
  // Taking the replies out of their slots makes sure that each is staged once.
  Errands errands{.cookie_reply = std::exchange(unsent_cookie_reply_, {}),
                  .response = std::exchange(unsent_response_, {})};
  keys_.expire(now.uptime);

  has_packets = has_packets || !held_.empty();
  if (has_packets || timers_.is_keepalive_due(now.uptime)) {
    const auto& session = keys_.current();
    const bool usable = session && !session->is_exhausted();
    // A session that is merely due for rekey goes on carrying packets while the new handshake
    // runs.
    if (!usable || session->is_due_for_rekey(now.uptime)) timers_.want_handshake(now.uptime);
    if (usable) {
      errands.session = session;
      errands.keepalive = !has_packets;
      timers_.sent(has_packets ? Timers::Content::packet : Timers::Content::keepalive, now.uptime);
    }
  }
  errands.initiation = step_handshake(now);
  return errands;
}

std::optional<Initiation> Peer::step_handshake(Moment now) {
  switch (timers_.next_handshake_step(now.uptime)) {
    case Timers::HandshakeStep::none: return std::nullopt;
    case Timers::HandshakeStep::give_up:
      handshake_.abandon();
      held_.clear();
      return std::nullopt;
    case Timers::HandshakeStep::repeat: ++unanswered_; break;
    case Timers::HandshakeStep::initiate: break;
  }
  // A repeat is a new initiation with its own index and timestamp, not the old bytes again.
  Initiation initiation = handshake_.initiate(keys_.unused_index(), now.wall);
  jar_.stamp(wire_bytes(initiation), now.uptime);
  return initiation;
}

void Peer::hold(std::span<const ByteView> packets) {
  for (const ByteView packet : packets) {
    // When full, the oldest packet makes way for the newest.
    if (held_.size() == max_held_packets) held_.pop_front();
    held_.push_back(copy_of(packet));
  }
}

}  // namespace klv::wireguard
