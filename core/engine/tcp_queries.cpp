#include "core/engine/tcp_queries.h"

#include <algorithm>
#include <utility>

namespace klv::engine {

TcpQueries::Step TcpQueries::take(const Segment& segment, ByteView packet) {
  Step step;
  const Bytes key = connection_key(segment.source, segment.destination, segment.source_port);
  const std::lock_guard lock(mutex_);
  if (segment.flags & Segment::rst) {
    connections_.erase(key);
    return step;
  }
  if (segment.flags & Segment::syn) {
    connections_.erase(key);
    connection_of(key, segment.sequence + 1);
    return step;
  }
  if (segment.payload.empty()) return step;

  // One that began before it could be followed starts here, as a retransmission after a hold does.
  Connection& connection = connection_of(key, segment.sequence);
  const uint32_t end = segment.sequence + static_cast<uint32_t>(segment.payload.size());
  if (!is_before(connection.released_to, end)) return step;  // Sent again, after it went on.
  const bool is_held_already = !is_before(connection.stream.next(), end);

  for (Bytes& message : connection.stream.take(segment.sequence, segment.payload)) {
    if (refuses_(message)) {
      step.passes = false;
      step.reset = tcp_reset(segment);
      connections_.erase(key);
      return step;
    }
    connection.queries.push_back(std::move(message));
  }
  if (!connection.stream.at_boundary()) {
    if (!is_held_already) connection.held.emplace_back(packet.begin(), packet.end());
    step.passes = false;
    return step;
  }
  step.released = std::exchange(connection.held, {});
  step.queries = std::exchange(connection.queries, {});
  connection.released_to = connection.stream.next();
  return step;
}

TcpQueries::Connection& TcpQueries::connection_of(const Bytes& key, uint32_t next) {
  auto found = connections_.find(key);
  if (found == connections_.end()) {
    if (connections_.size() >= max_connections) {
      connections_.erase(
          std::ranges::min_element(connections_, {}, [](const auto& entry) { return entry.second.used; }));
    }
    found = connections_.emplace(key, Connection(next)).first;
  }
  found->second.used = ++uses_;
  return found->second;
}

}  // namespace klv::engine
