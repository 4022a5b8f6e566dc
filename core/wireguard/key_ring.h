#pragma once

#include <memory>

#include "core/wireguard/session.h"

namespace klv::wireguard {

/// The sessions with one peer: the one that sends, the one before it for messages still on their way, and
/// one that we answered but the initiator has not used yet. Keys are wiped when the last owner lets go.
class KeyRing {
 public:
  void add(std::shared_ptr<Session> session);

  /// To be told of every session that opened a message. True when that made it the one that sends.
  bool confirm(const std::shared_ptr<Session>& session);

  /// Drops those that are too old to use.
  void expire(Uptime now);

  /// These two may give null.
  const std::shared_ptr<Session>& current() const { return current_; }
  std::shared_ptr<Session> find(Index local) const;

  Index unused_index() const;

 private:
  std::shared_ptr<Session> previous_;
  std::shared_ptr<Session> current_;
  std::shared_ptr<Session> unconfirmed_;
};

}  // namespace klv::wireguard
