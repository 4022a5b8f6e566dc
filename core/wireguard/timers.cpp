#include "core/wireguard/timers.h"

#include <algorithm>
#include <utility>

#include "core/crypto/random.h"
#include "core/wireguard/limits.h"

namespace klv::wireguard {

void Timers::sent(Content content, Uptime now) {
  keepalive_at_ = keep_open_ ? now + *keep_open_ : never;
  if (content == Content::packet)
    answer_overdue_at_ = std::min(answer_overdue_at_, now + keepalive_timeout + rekey_timeout);
}

void Timers::received(Content content, Uptime now) {
  answer_overdue_at_ = never;
  if (content == Content::packet) keepalive_at_ = std::min(keepalive_at_, now + keepalive_timeout);
}

void Timers::responded(Uptime now) { pause_initiations(now); }

void Timers::completed_handshake() {
  attempt_.reset();
  answer_overdue_at_ = never;
}

void Timers::want_handshake(Uptime now) {
  if (!attempt_) attempt_ = Attempt{now + rekey_attempt_time};
}

void Timers::start_over(Uptime now) {
  // An attempt under way keeps its end, or a path that is renewed often would hold its packets for ever.
  const bool under_way = attempt_ && now < attempt_->give_up_at;
  attempt_ = Attempt{under_way ? attempt_->give_up_at : now + rekey_attempt_time};
  may_initiate_at_ = Uptime::min();
  want_keepalive();
}

bool Timers::is_keepalive_due(Uptime now) const { return now >= keepalive_at_; }

Timers::HandshakeStep Timers::next_handshake_step(Uptime now) {
  if (now >= answer_overdue_at_) {
    answer_overdue_at_ = never;
    want_handshake(now);
  }
  if (!attempt_) return HandshakeStep::none;

  if (now >= attempt_->give_up_at) {
    attempt_.reset();
    // Where the path is to stay open, the keepalive that is still owed begins the next attempt.
    keepalive_at_ = keep_open_ ? now : never;
    return HandshakeStep::give_up;
  }
  if (now < may_initiate_at_) return HandshakeStep::none;
  pause_initiations(now);
  return std::exchange(attempt_->initiated, true) ? HandshakeStep::repeat : HandshakeStep::initiate;
}

void Timers::pause_initiations(Uptime now) {
  const std::chrono::milliseconds jitter(random_below(rekey_timeout_jitter.count()));
  may_initiate_at_ = now + rekey_timeout + jitter;
}

}  // namespace klv::wireguard
