#pragma once

#include <functional>
#include <mutex>
#include <set>

#include "core/engine/dns.h"

namespace klv::engine {

/// Reads the DNS responses that come out of the tunnel, for the addresses of domains that are to go around
/// it. For any thread.
class BypassLearner {
 public:
  /// Takes addresses joined by ",".
  using Report = std::function<void(const std::string& addresses)>;

  /// Each address becomes a route, so a list learns no more than this.
  static constexpr size_t max_addresses = 4096;

  /// `domains` is joined by ",". What was reported for the last list is forgotten.
  void set_domains(std::string_view domains, Report report);

  /// Reports the new addresses in one call, if there are any.
  void inspect(std::span<const ByteView> packets);

 private:
  void learn(ByteView payload, std::vector<std::string>& fresh);
  bool is_listed(std::string_view name) const;

  std::recursive_mutex mutex_;
  std::vector<std::string> domains_;
  Report report_;
  std::set<std::string> reported_;
};

}  // namespace klv::engine
