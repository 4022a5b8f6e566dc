#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/proto/http.h"
#include "node/common/task.h"

namespace klv::agent {

/// Runs the handling of requests away from the connections' event loops, whose tasks must not block, on
/// threads of its own. Requests in one line (those to one network) wait for each other without holding a
/// thread meanwhile, so a network with many requests at once, or a slow disk, holds up no other.
class RequestQueue {
 public:
  explicit RequestQueue(size_t threads);
  ~RequestQueue();
  RequestQueue(const RequestQueue&) = delete;
  RequestQueue& operator=(const RequestQueue&) = delete;

  /// Runs `work` after those of its line that came before it, and resumes the caller on its own thread.
  node::Task<proto::http::Response> run(const std::string& line, std::function<proto::http::Response()> work);

 private:
  struct Lines;
  std::unique_ptr<Lines> lines_;
};

}  // namespace klv::agent
