#pragma once

#include <chrono>
#include <utility>

#include <boost/asio/awaitable.hpp>

namespace klv::node {

namespace asio = boost::asio;

/// A coroutine on the `Runtime`. It begins when it is awaited or spawned, and stays on one thread.
template <class T = void>
using Task = asio::awaitable<T>;

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = Clock::duration;

/// Waits take deadlines, so that several of them can share one limit.
inline Instant after(Duration duration) { return Clock::now() + duration; }
inline constexpr Instant never = Instant::max();

Task<> sleep_for(Duration duration);

/// Runs the two side by side on the caller's thread, until both have ended.
Task<> join(Task<> first, Task<> second);

}  // namespace klv::node
