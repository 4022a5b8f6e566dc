/*
 * Sets up a peer and hands out its counters, which are read one by one, so a snapshot can mix
 * values from two moments.
 */
#include "core/wireguard/peer.h"

namespace klv::wireguard {

// `handshake_` is declared before `jar_` and `guard_`, which take their keys from it.
Peer::Peer(Handshake handshake, const Options& options)
    : options_(options),
      handshake_(std::move(handshake)),
      jar_(handshake_.remote_key()),
      guard_(handshake_.local_key()),
      timers_(options.keep_open) {}

void Peer::start_over(Uptime now) {
  const std::lock_guard lock(mutex_);
  timers_.start_over(now);
}

Peer::Counters Peer::counters() const {
  Counters counters{.rx_bytes = rx_bytes_, .tx_bytes = tx_bytes_, .unanswered = unanswered_};
  if (const Uptime at = last_handshake_; at != Uptime::min()) counters.last_handshake = at;
  return counters;
}

}  // namespace klv::wireguard
