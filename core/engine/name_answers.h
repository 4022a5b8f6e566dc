#pragma once

#include <mutex>

#include "core/config/names_table.h"
#include "core/engine/dns.h"
#include "core/engine/ip_packet.h"

namespace klv::engine {

/// Keeps every query under ".internal" on this machine, whichever server it is addressed to. For any thread.
class NameAnswers {
 public:
  void set_table(config::NamesTable table);

  /// True for a datagram that must not leave. Its reply is added to `replies`.
  bool intercept(const Segment& datagram, std::vector<Bytes>& replies);

  /// A query of one of these names is refused over TCP, whose connection is the server's: an answer from
  /// here would cross its numbering.
  static bool is_private_query(ByteView message);

 private:
  Bytes answer(const dns::Message& query);

  std::mutex mutex_;
  config::NamesTable table_;
};

}  // namespace klv::engine
