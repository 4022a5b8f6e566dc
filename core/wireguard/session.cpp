#include "core/wireguard/session.h"

namespace klv::wireguard {

Session::Session(const SessionKeys& keys, MessageLimits limits, Uptime now)
    : role_(keys.role),
      local_(keys.local),
      remote_(keys.remote),
      limits_(limits),
      began_(now),
      sealer_(keys.sending),
      opener_(keys.receiving) {}

bool Session::is_due_for_rekey(Uptime now) const {
  // Only the initiator goes by age, or both sides would begin at once.
  return next_counter_ >= limits_.rekey_after || (role_ == Role::initiator && age(now) >= rekey_after_time);
}

void Session::seal(ByteView packet, MutableByteView message) {
  const DataHeader header{.receiver = remote_, .counter = next_counter_++};
  std::ranges::copy(wire_bytes(header), message.begin());
  const MutableByteView box = message.subspan(sizeof header);
  std::fill(std::copy(packet.begin(), packet.end(), box.begin()), box.end(), 0);
  sealer_.seal(header.counter, box);
}

std::optional<ByteView> Session::open(const DataHeader& header, MutableByteView message) {
  const MutableByteView box = message.subspan(sizeof header);
  if (header.counter >= limits_.reject_after || !opener_.open(header.counter, box) ||
      !window_.admit(header.counter))
    return std::nullopt;
  return box.first(box.size() - aead_tag_size);
}

}  // namespace klv::wireguard
