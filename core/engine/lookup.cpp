#include "core/engine/lookup.h"

#include "core/engine/thread.h"

namespace klv::engine {

Lookup look_up(const transport::HostPort& endpoint) {
  std::packaged_task task([endpoint] { return endpoint.resolve(); });
  Lookup lookup = task.get_future();
  if (transport::SocketAddress::of(endpoint.host, endpoint.port)) {
    task();
  } else {
    start_thread("klv-lookup", [task = std::move(task)](std::stop_token) mutable { task(); }).detach();
  }
  return lookup;
}

}  // namespace klv::engine
