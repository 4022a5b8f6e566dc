#include "node/common/runtime.h"

#include <atomic>
#include <deque>
#include <future>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <sys/resource.h>

#include "node/common/log.h"

namespace klv::node {
namespace {

constexpr Logger logger("klv_node::runtime");

/// Failures are values here, so an exception means exhausted memory or a bug. It ends its task alone.
void report(const std::exception_ptr& exception) {
  try {
    if (exception) std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    logger.error("task failed", {{"e", e.what()}});
  }
}

/// The usual soft limit of 1024 is there for `select`, and is far below what a node's clients need.
void lift_descriptor_limit() {
  rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) < 0) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

/// A worker's loop polls its descriptors while work is queued, and this work queues itself again until then.
struct StayingAwake {
  asio::any_io_executor loop;
  Instant until;
  bool awake = false;

  void keep_awake() {
    awake = Clock::now() < until;
    if (awake) asio::post(loop, [this] { keep_awake(); });
  }
};

thread_local StayingAwake staying_awake;

class WorkerThread {
 public:
  WorkerThread() {
    // Asio would open its own descriptors at their first use, when there may be none left.
    const asio::posix::stream_descriptor first_use(loop_);
    thread_ = std::jthread([this] {
      staying_awake.loop = loop_.get_executor();
      loop_.run();
    });
  }
  ~WorkerThread() { stop(); }

  void stop() {
    loop_.stop();
    if (thread_.joinable()) thread_.join();
  }

  asio::any_io_executor executor() { return loop_.get_executor(); }

 private:
  asio::io_context loop_{1};
  asio::executor_work_guard<asio::io_context::executor_type> keep_running_{loop_.get_executor()};
  std::jthread thread_;
};

struct FirstResult {
  std::atomic_flag taken;
  std::promise<Result<>> promise;
};

Task<> race(Task<Result<>> task, std::shared_ptr<FirstResult> first) {
  Result<> result;
  try {
    result = co_await std::move(task);
  } catch (const std::exception& e) {
    result = fail("{}", e.what());
  }
  if (!first->taken.test_and_set()) first->promise.set_value(std::move(result));
}

}  // namespace

struct Runtime::Workers {
  std::deque<WorkerThread> all;
  std::atomic<size_t> turn = 0;
};

Result<Runtime> Runtime::start(size_t workers) try {
  lift_descriptor_limit();
  if (workers == 0) workers = std::max(std::thread::hardware_concurrency(), 1u);
  auto started = std::make_unique<Workers>();
  while (started->all.size() < workers) started->all.emplace_back();
  return Runtime(std::move(started));
} catch (const std::exception& e) {
  return fail("Failed building the Runtime: {}", e.what());
}

Runtime::Runtime(std::unique_ptr<Workers> workers) : workers_(std::move(workers)) {}
Runtime::Runtime(Runtime&&) noexcept = default;

Runtime::~Runtime() {
  // All stop before any goes, since each may spawn onto the others.
  if (!workers_) return;
  for (WorkerThread& worker : workers_->all) worker.stop();
}

Runtime::WorkerNumber Runtime::spawn(Task<> task) {
  const auto number = static_cast<WorkerNumber>(workers_->turn++ % workers_->all.size());
  asio::co_spawn(workers_->all[number].executor(), std::move(task), report);
  return number;
}

void Runtime::keep_awake(WorkerNumber worker, Duration duration) {
  asio::post(workers_->all.at(worker).executor(), [duration] { stay_awake_for(duration); });
}

Result<> Runtime::run_until_first(std::vector<Task<Result<>>> tasks) {
  const auto first = std::make_shared<FirstResult>();
  auto result = first->promise.get_future();
  for (Task<Result<>>& task : tasks) spawn(race(std::move(task), first));
  return result.get();
}

void stay_awake_for(Duration duration) {
  if (!staying_awake.loop) return;
  staying_awake.until = std::max(staying_awake.until, Clock::now() + duration);
  if (!staying_awake.awake) staying_awake.keep_awake();
}

void may_sleep() { staying_awake.until = {}; }

Task<> sleep_for(Duration duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

Task<> join(Task<> first, Task<> second) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  const auto start_both = [&](auto resume) {
    const auto shared_resume = std::make_shared<decltype(resume)>(std::move(resume));
    const auto ended = [shared_resume, running = std::make_shared<int>(2)](const std::exception_ptr& e) {
      report(e);
      if (--*running == 0) asio::post(std::move(*shared_resume));
    };
    asio::co_spawn(executor, std::move(first), ended);
    asio::co_spawn(executor, std::move(second), ended);
  };
  co_await asio::async_initiate<const asio::use_awaitable_t<>&, void()>(start_both, asio::use_awaitable);
}

}  // namespace klv::node
