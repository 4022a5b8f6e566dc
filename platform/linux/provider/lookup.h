#pragma once

#include <string>
#include <vector>

#include "core/base/result.h"
#include "platform/provider/serial_queue.h"

namespace klv::platform {

/// Addresses in numeric form.
using LookupResult = Result<std::vector<std::string>>;

/// Asks as any program would, so through the tunnel. It changes the calling thread for good.
LookupResult lookUpInsideTunnel(const std::string& name);

/// Asks `nameServers` directly, for a name that the tunnel itself depends on. It changes the calling thread
/// for good.
LookupResult lookUpOutsideTunnel(const std::string& name, const std::vector<std::string>& nameServers);

/// Runs lookups, which cannot be cancelled, on threads that nobody has to wait for.
class Lookups {
 public:
  explicit Lookups(SerialQueue& queue);
  Lookups(const Lookups&) = delete;
  /// Lookups that end later are not reported.
  ~Lookups();

  /// `done` runs on the queue.
  void start(std::function<LookupResult()> lookUp, std::function<void(LookupResult)> done);

 private:
  struct WayBack;
  std::shared_ptr<WayBack> wayBack_;
};

}  // namespace klv::platform
