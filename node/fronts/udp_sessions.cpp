#include "node/fronts/udp_sessions.h"

#include "node/fronts/upstream_socket.h"

namespace klv::udp_front {

using namespace std::chrono_literals;
using transport::SocketAddress;

constexpr auto between_warnings = 60s;

size_t SessionTable::likely_codec(const SocketAddress& client) const {
  const std::lock_guard lock(mutex_);
  const auto found = sessions_.find(client);
  return found == sessions_.end() ? 0 : found->second->codec.load(std::memory_order_relaxed);
}

std::optional<SessionTable::Admitted> SessionTable::admit(const SocketAddress& client, size_t codec,
                                                          Instant now) {
  const std::lock_guard lock(mutex_);
  if (const auto found = sessions_.find(client); found != sessions_.end()) {
    found->second->last_seen = now;
    found->second->codec.store(static_cast<uint32_t>(codec), std::memory_order_relaxed);
    return Admitted{found->second, false};
  }
  if (sessions_.size() >= limits_.udp_sessions) {
    if (may_warn(now)) logger.warn("udp session limit reached, dropping new clients for now");
    return std::nullopt;
  }
  auto socket = node::upstream_socket(upstream_);
  if (!socket) {
    if (may_warn(now)) logger.warn("cannot open upstream socket", {{"e", socket.error()}});
    return std::nullopt;
  }
  const auto session = sessions_[client] =
      std::make_shared<Session>(std::move(*socket), static_cast<uint32_t>(codec), 0, now);
  logger.debug("udp session", {{"sessions", sessions_.size()}});
  return Admitted{session, true};
}

bool SessionTable::may_warn(Instant now) {
  if (now < quiet_until_) return false;
  quiet_until_ = now + between_warnings;
  return true;
}

bool SessionTable::expire(const SocketAddress& client, Instant now) {
  const std::lock_guard lock(mutex_);
  const auto found = sessions_.find(client);
  if (found != sessions_.end() && now - found->second->last_seen < limits_.udp_idle) return false;
  sessions_.erase(client);
  logger.debug("udp session closed (idle)", {{"sessions", sessions_.size()}});
  return true;
}

}  // namespace klv::udp_front
