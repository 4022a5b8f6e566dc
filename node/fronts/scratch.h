#pragma once

#include <memory>
#include <vector>

#include "core/crypto/fast_random.h"
#include "core/transport/receive_batch.h"

namespace klv::node {

/// The room in which a worker moves packets. All its sessions share it, so that an idle one owns no buffer: a
/// task may use it from one wait to the next, and must leave nothing in it that it still needs.
struct Scratch {
  static Scratch& of_this_thread() {
    // Not zeroed, so that the pages cost nothing until traffic reaches them.
    thread_local const std::unique_ptr<Scratch> scratch(new Scratch);
    return *scratch;
  }

  transport::ReceiveBatch batch{32};
  FastRandom random;

  /// Bytes as a TCP socket gave them.
  std::array<uint8_t, 256 << 10> incoming;
  /// Datagrams to be sent, and room for those that are made here.
  std::vector<ByteView> outgoing;
  std::array<uint8_t, 256 << 10> staging;
};

}  // namespace klv::node
