#include "core/wireguard/peer.h"

namespace klv::wireguard {
namespace {

size_t padded_size(size_t size, size_t mtu) {
  constexpr size_t multiple = 16;
  const size_t rounded = (size + multiple - 1) / multiple * multiple;
  return size <= mtu ? std::min(rounded, mtu) : rounded;
}

template <class Message>
void emit(const std::optional<Message>& message, Outlet& outlet) {
  if (!message) return;
  const MutableByteView room = outlet.reserve(sizeof *message);
  if (room.empty()) return;
  std::ranges::copy(wire_bytes(*message), room.begin());
  outlet.commit();
}

}  // namespace

void Peer::send(std::span<const ByteView> packets, Moment now, Outlet& outlet) {
  const Errands errands = plan(!packets.empty(), now);
  emit(errands.cookie_reply, outlet);
  emit(errands.response, outlet);
  emit(errands.initiation, outlet);
  if (!errands.session) return hold(packets);

  uint64_t bytes = 0;
  if (errands.keepalive) seal(*errands.session, {}, outlet);
  for (; !held_.empty(); held_.pop_front()) bytes += seal(*errands.session, held_.front(), outlet);
  for (const ByteView packet : packets) bytes += seal(*errands.session, packet, outlet);
  tx_bytes_ += bytes;
}

Peer::Errands Peer::plan(bool has_packets, Moment now) {
  const std::lock_guard lock(mutex_);
  Errands errands{.cookie_reply = std::exchange(unsent_cookie_reply_, {}),
                  .response = std::exchange(unsent_response_, {})};
  keys_.expire(now.uptime);

  has_packets = has_packets || !held_.empty();
  if (has_packets || timers_.is_keepalive_due(now.uptime)) {
    const auto& session = keys_.current();
    const bool usable = session && !session->is_exhausted();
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
  Initiation initiation = handshake_.initiate(keys_.unused_index(), now.wall);
  jar_.stamp(wire_bytes(initiation), now.uptime);
  return initiation;
}

void Peer::hold(std::span<const ByteView> packets) {
  for (const ByteView packet : packets) {
    if (held_.size() == max_held_packets) held_.pop_front();
    held_.push_back(copy_of(packet));
  }
}

uint64_t Peer::seal(Session& session, ByteView packet, Outlet& outlet) const {
  if (session.is_exhausted()) return 0;
  const MutableByteView message = outlet.reserve(padded_size(packet.size(), options_.mtu) + data_overhead);
  if (message.empty()) return 0;
  session.seal(packet, message);
  outlet.commit();
  return packet.size();
}

}  // namespace klv::wireguard
