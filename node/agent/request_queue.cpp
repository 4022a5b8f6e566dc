#include "node/agent/request_queue.h"

#include <map>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace klv::agent {

namespace asio = boost::asio;
using proto::http::Response;

struct RequestQueue::Lines {
  explicit Lines(size_t threads) : pool(threads) {}

  asio::any_io_executor line(const std::string& name) {
    if (name.empty()) return pool.get_executor();
    const std::lock_guard lock(mutex);
    // Lines are named after networks and kinds of request, and so are few.
    return strands.try_emplace(name, asio::make_strand(pool)).first->second;
  }

  asio::thread_pool pool;
  std::mutex mutex;
  std::map<std::string, asio::strand<asio::thread_pool::executor_type>, std::less<>> strands;
};

RequestQueue::RequestQueue(size_t threads) : lines_(std::make_unique<Lines>(threads)) {}

RequestQueue::~RequestQueue() { lines_->pool.join(); }

node::Task<Response> RequestQueue::run(const std::string& line, std::function<Response()> work) {
  co_return co_await asio::co_spawn(
      lines_->line(line), [work = std::move(work)]() -> asio::awaitable<Response> { co_return work(); },
      asio::use_awaitable);
}

}  // namespace klv::agent
