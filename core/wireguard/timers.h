#pragma once

#include <optional>

#include "core/wireguard/moment.h"

namespace klv::wireguard {

/// When to begin a handshake, repeat it, give it up, and send a keepalive.
class Timers {
 public:
  /// A packet asks for some message in return; a keepalive does not.
  enum class Content { keepalive, packet };
  enum class HandshakeStep { none, initiate, repeat, give_up };

  /// With `keep_open`, the path is never left silent for longer than that.
  explicit Timers(std::optional<Uptime> keep_open) : keep_open_(keep_open) {}

  void sent(Content content, Uptime now);
  void received(Content content, Uptime now);
  void responded(Uptime now);
  void completed_handshake();

  void want_handshake(Uptime now);
  void want_keepalive() { keepalive_at_ = Uptime::min(); }
  /// A keepalive and an initiation become due, however recent the last ones are.
  void start_over(Uptime now);

  bool is_keepalive_due(Uptime now) const;

  /// The caller takes the step that this gives.
  HandshakeStep next_handshake_step(Uptime now);

 private:
  static constexpr Uptime never = Uptime::max();

  /// A handshake that is wanted and has not completed.
  struct Attempt {
    Uptime give_up_at;
    bool initiated = false;
  };

  void pause_initiations(Uptime now);

  std::optional<Uptime> keep_open_;
  std::optional<Attempt> attempt_;
  Uptime may_initiate_at_ = Uptime::min();
  Uptime answer_overdue_at_ = never;
  Uptime keepalive_at_ = never;
};

}  // namespace klv::wireguard
