#pragma once

#include <memory>
#include <vector>

#include "core/wireguard/session.h"

// Messages between two steps of a `Peer`. A batch owns its bytes and needs nothing of the peer for the
// cipher, so any thread may do that part. It can be used again and again, and keeps its memory but not its
// keys.

namespace klv::wireguard {

class OutgoingBatch {
 public:
  void seal(Lane lane);

 private:
  friend class Peer;

  struct Message {
    size_t offset;
    size_t size;
    /// Without its padding. Nothing for a message that carries no packet, not even an empty one.
    std::optional<size_t> packet_size;
  };

  void add_control(ByteView message);
  void add_data(ByteView packet, size_t padded_size);
  MutableByteView bytes_of(const Message& message) { return {&bytes_[message.offset], message.size}; }
  void clear();

  std::shared_ptr<Session> session_;
  std::vector<Message> messages_;
  Bytes bytes_;
};

class IncomingBatch {
 public:
  void open(Lane lane);

 private:
  friend class Peer;

  struct Message {
    size_t offset;
    size_t size;
    bool is_authentic = false;
  };

  /// Neighbours that are for one session.
  struct Run {
    std::shared_ptr<Session> session;
    size_t first;
    size_t count = 0;
  };

  void begin_run(std::shared_ptr<Session> session) {
    runs_.push_back({std::move(session), messages_.size()});
  }
  void add(ByteView message);
  std::span<Message> messages_of(const Run& run) {
    return std::span(messages_).subspan(run.first, run.count);
  }
  MutableByteView bytes_of(const Message& message) { return {&bytes_[message.offset], message.size}; }

  Uptime arrived_{};
  std::vector<Run> runs_;
  std::vector<Message> messages_;
  Bytes bytes_;
};

}  // namespace klv::wireguard
