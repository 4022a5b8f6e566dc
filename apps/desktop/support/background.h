#pragma once

#include <coroutine>
#include <functional>
#include <optional>
#include <type_traits>

#include <QCoro/Task>

// Mind that `co_return` in a `QCoro::Task` moves from whatever it is given. Copy a member: `auto(member_)`.

namespace klv::inline support {

/// Awaiting it runs `work` on another thread, and goes on in the main thread's event loop.
struct BackgroundHop {
  std::function<void()> work;

  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<> waiting) const;
  void await_resume() const {}
};

/// `co_await inBackground([=] { return slow(); })`. The work may block. It must own what it uses, since
/// whoever started it may be gone before it ends: see `Lifetime`.
template <std::invocable Work, class T = std::invoke_result_t<Work>>
QCoro::Task<T> inBackground(Work work) {
  if constexpr (std::is_void_v<T>) {
    co_await BackgroundHop{std::ref(work)};
  } else {
    std::optional<T> result;
    co_await BackgroundHop{[&] { result.emplace(work()); }};
    co_return std::move(*result);
  }
}

}  // namespace klv::inline support
