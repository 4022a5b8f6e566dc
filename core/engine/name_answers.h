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

  /// True for a packet that must not leave. Its reply, where it gets one, is added to `replies`.
  bool intercept(const Segment& segment, std::vector<Bytes>& replies);

 private:
  Bytes answer(const dns::Message& query);

  std::mutex mutex_;
  config::NamesTable table_;
};

}  // namespace klv::engine
