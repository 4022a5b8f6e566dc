/*
 * Applies one handshake's keys to data messages. `seal` and `open` use only their lane's cipher,
 * and `admit` comes after a successful `open`, as it moves the replay window.
 */
#include "core/wireguard/session.h"

namespace klv::wireguard {

Session::Session(const SessionKeys& keys, MessageLimits limits, Uptime now)
    : role_(keys.role),
      local_(keys.local),
      remote_(keys.remote),
      limits_(limits),
      began_(now),
      sealers_{Aead(keys.sending), Aead(keys.sending)},
      openers_{Aead(keys.receiving), Aead(keys.receiving)} {}

bool Session::is_due_for_rekey(Uptime now) const {
  // Only the initiator goes by age, or both sides would begin at once.
  return next_counter_ >= limits_.rekey_after || (role_ == Role::initiator && age(now) >= rekey_after_time);
}

void Session::seal(Lane lane, MutableByteView message) {
  sealers_[lane].seal(data_header(message)->counter, message.subspan(sizeof(DataHeader)));
}

bool Session::open(Lane lane, MutableByteView message) {
  const uint64_t counter = data_header(message)->counter;
  // A counter at the limit or above is refused before any decryption.
  return counter < limits_.reject_after && openers_[lane].open(counter, message.subspan(sizeof(DataHeader)));
}

std::optional<ByteView> Session::admit(ByteView message) {
  if (!window_.admit(data_header(message)->counter)) return std::nullopt;
  // Cuts off 16 bytes of header and 16 of tag. A keepalive gives an empty view, which differs from
  // nothing.
  return message.subspan(sizeof(DataHeader), message.size() - data_overhead);
}

}  // namespace klv::wireguard
