/*
 * Moves a peer's sessions between three slots as handshakes finish, get confirmed and age out. A
 * session that we initiated sends at once, while one that we answered waits until a message has
 * opened with it.
 */
#include "core/wireguard/key_ring.h"

#include "core/crypto/random.h"

namespace klv::wireguard {

void KeyRing::add(std::shared_ptr<Session> session) {
  if (session->role() == Role::responder) {
    unconfirmed_ = std::move(session);
    return;
  }
  // Where two handshakes crossed, the peer may go on to send with the one that it began.
  previous_ = std::move(unconfirmed_ ? unconfirmed_ : current_);
  current_ = std::move(session);
}

bool KeyRing::confirm(const std::shared_ptr<Session>& session) {
  if (session != unconfirmed_) return false;
  // The waiting slot ends up empty, so confirming the same session again gives false.
  previous_ = std::exchange(current_, std::move(unconfirmed_));
  return true;
}

void KeyRing::expire(Uptime now) {
  for (auto* slot : {&previous_, &current_, &unconfirmed_}) {
    if (*slot && (*slot)->age(now) >= reject_after_time) slot->reset();
  }
}

std::shared_ptr<Session> KeyRing::find(Index local) const {
  for (auto* slot : {&current_, &previous_, &unconfirmed_}) {
    if (*slot && (*slot)->local_index() == local) return *slot;
  }
  return nullptr;
}

Index KeyRing::unused_index() const {
  while (true) {
    const Index index{random_below(UINT32_MAX)};
    // Uniqueness holds only among this ring's own sessions, at most three.
    if (!find(index)) return index;
  }
}

}  // namespace klv::wireguard
