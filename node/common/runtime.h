#pragma once

#include <memory>
#include <vector>

#include "core/base/result.h"
#include "node/common/task.h"

namespace klv::node {

/// Worker threads with an event loop each. A task never leaves its worker, so it needs no lock for what it
/// shares only with the tasks that it joins, and no packet is handed between threads. In return, a task that
/// blocks holds up the others on its worker.
class Runtime {
 public:
  /// By default one worker for each processor. It also lifts the process's soft limit of descriptors.
  static Result<Runtime> start(size_t workers = 0);

  Runtime(Runtime&&) noexcept;
  /// Stops the workers, and drops the tasks that are left where they stand.
  ~Runtime();

  /// The number of a worker, small as many sessions keep one.
  using WorkerNumber = uint32_t;

  /// Starts a task that nothing waits for, on the next worker in turn, and gives that worker's number.
  /// Callable from any thread.
  WorkerNumber spawn(Task<> task);

  /// Wakes the worker if it sleeps, and keeps it awake for this long. Callable from any thread.
  void keep_awake(WorkerNumber worker, Duration duration);

  /// Spawns the tasks, and blocks until the first of them has ended. The others go on.
  template <class... Others>
  Result<> run(Task<Result<>> task, Others... others) {
    std::vector<Task<Result<>>> tasks;
    tasks.push_back(std::move(task));
    (tasks.push_back(std::move(others)), ...);
    return run_until_first(std::move(tasks));
  }

 private:
  struct Workers;

  explicit Runtime(std::unique_ptr<Workers> workers);
  Result<> run_until_first(std::vector<Task<Result<>>> tasks);

  std::unique_ptr<Workers> workers_;
};

/// For the calling worker: for this long, its loop keeps looking at its descriptors rather than sleeping, so
/// that what comes finds it awake. Elsewhere it does nothing.
void stay_awake_for(Duration duration);
/// For the calling worker: it may sleep again.
void may_sleep();

}  // namespace klv::node
