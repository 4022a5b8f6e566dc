#pragma once

#include "core/engine/conveyor.h"
#include "core/wireguard/peer.h"

namespace klv::engine {

/// Takes a peer's packets through the cipher, each direction in its order. Light traffic stays on the thread
/// that brought it; large batches are shared among threads, while that one fetches the next.
class Pipeline {
 public:
  /// Called on those threads or on the caller's, and no more once the pipeline is destroyed.
  struct Ends {
    /// Has to pass the batch to `Peer::transmit`. One call at a time.
    std::function<void(wireguard::OutgoingBatch& batch)> transmit;
    /// At least one packet. One call at a time.
    std::function<void(std::span<const ByteView> packets)> deliver;
    /// `send` should be called soon, with no packets if there are none.
    std::function<void()> answer_due;
  };

  Pipeline(wireguard::Peer& peer, Ends ends);

  // They copy what they are given, and wait while about a megabyte is on its way.

  /// From any thread.
  void send(std::span<const ByteView> packets);
  /// From one thread at a time.
  void receive(std::span<const ByteView> messages, wireguard::Uptime now);

 private:
  void accept(wireguard::IncomingBatch& batch);

  wireguard::Peer& peer_;
  const Ends ends_;
  std::mutex send_mutex_;
  std::vector<ByteView> accepted_;

  Conveyor<wireguard::OutgoingBatch, wireguard::lane_count> outgoing_;
  /// Ends first, because what it delivers may be answered with `send`.
  Conveyor<wireguard::IncomingBatch, wireguard::lane_count> incoming_;
};

}  // namespace klv::engine
