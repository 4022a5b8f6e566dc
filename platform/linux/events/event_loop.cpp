/*
 * Runs queued work and descriptor handlers one after another on the thread that calls run. Other
 * threads hand in work through asyncAfter, which files it by due time under mutex_ and writes to
 * an eventfd to end epoll_wait. handlers_ and quitting_ have no lock, so while the loop runs they
 * belong to its thread.
 */
#include "platform/linux/events/event_loop.h"

#include <future>
#include <span>

#include <sys/epoll.h>
#include <sys/eventfd.h>

namespace klv::platform {

EventLoop::Watch::Watch(EventLoop& loop, int fd, std::function<void()> handler) : loop_(loop), fd_(fd) {
  loop_.handlers_[fd] = std::make_shared<std::function<void()>>(std::move(handler));
  // Without EPOLLET the descriptor is reported for as long as it is readable, so a handler may
  // leave data for the next turn.
  epoll_event event{.events = EPOLLIN, .data{.fd = fd}};
  // Only a kernel that is out of memory refuses, which ends the program as it does anywhere else.
  if (::epoll_ctl(loop_.poller_.get(), EPOLL_CTL_ADD, fd, &event) != 0) throw std::bad_alloc();
}

EventLoop::Watch::~Watch() {
  ::epoll_ctl(loop_.poller_.get(), EPOLL_CTL_DEL, fd_, nullptr);
  loop_.handlers_.erase(fd_);
}

void EventLoop::Watch::wantWritable(bool wanted) {
  if (std::exchange(wantsWritable_, wanted) == wanted) return;
  epoll_event event{.events = wanted ? EPOLLIN | EPOLLOUT : EPOLLIN, .data{.fd = fd_}};
  ::epoll_ctl(loop_.poller_.get(), EPOLL_CTL_MOD, fd_, &event);
}

void EventLoop::Timer::start(std::chrono::milliseconds delay, Work work) {
  // Replacing the pointer frees the earlier work, so the entry that is still queued for it finds
  // its weak pointer expired and does nothing.
  pending_ = std::make_shared<Work>(std::move(work));
  loop_.asyncAfter(delay, [weak = std::weak_ptr(pending_)] {
    // The work is moved out before it runs, so isPending is already false inside it and it may
    // start the timer again.
    if (const auto due = weak.lock()) std::exchange(*due, nullptr)();
  });
}

Result<std::unique_ptr<EventLoop>> EventLoop::make() {
  UniqueFd poller(::epoll_create1(EPOLL_CLOEXEC));
  UniqueFd wakeUp(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!poller || !wakeUp) return fail_errno("make an event loop");
  return std::unique_ptr<EventLoop>(new EventLoop(std::move(poller), std::move(wakeUp)));
}

// The watch registers itself with poller_ and handlers_, so both must be declared before it.
EventLoop::EventLoop(UniqueFd poller, UniqueFd wakeUp)
    : poller_(std::move(poller)), wakeUp_(std::move(wakeUp)), wakeUpWatch_(*this, wakeUp_.get(), [this] {
        // Reading resets the counter. Otherwise the eventfd would stay readable and the loop would
        // never sleep.
        eventfd_t count;
        ::eventfd_read(wakeUp_.get(), &count);
      }) {}

void EventLoop::run() {
  std::array<epoll_event, 16> events;
  while (!quitting_) {
    int timeout = millisecondsToSleep();
    // A timeout of 0 makes epoll_wait return at once, so the loop polls while it must stay awake.
    if (timeout != 0 && !wakefulness_.may_sleep(Clock::now())) timeout = 0;
    const int count = ::epoll_wait(poller_.get(), events.data(), events.size(), timeout);
    wakefulness_.woke();
    // The count is -1 when a signal interrupts the wait, and then no event is handled.
    for (const epoll_event& event : std::span(events).first(std::max(count, 0))) {
      const auto found = handlers_.find(event.data.fd);
      // A handler earlier in this batch may have ended this watch.
      if (found == handlers_.end()) continue;
      // This copy keeps the function alive if it destroys its own Watch, which erases the map's
      // entry.
      const auto handler = found->second;
      (*handler)();
    }
    // The time is read once, so work that keeps queueing more work does not hold up the
    // descriptors: what it adds is as a rule due after `now`.
    for (const auto now = Clock::now(); Work work = takeDue(now);) work();
  }
}

void EventLoop::stayAwakeFor(std::chrono::microseconds time) {
  if (wakefulness_.stay_awake_until(Clock::now() + time)) ::eventfd_write(wakeUp_.get(), 1);
}

void EventLoop::quit() {
  async([this] { quitting_ = true; });
}

void EventLoop::asyncAfter(std::chrono::milliseconds delay, Work work) {
  const std::scoped_lock lock(mutex_);
  // A multimap keeps equal keys in the order of insertion, so work due at the same instant runs in
  // the order it was queued.
  queued_.emplace(Clock::now() + delay, std::move(work));
  ::eventfd_write(wakeUp_.get(), 1);
}

// Must not be called on the loop's thread, which would wait for work that it alone can run.
void EventLoop::sync(Work work) {
  std::packaged_task<void()> task(std::move(work));
  const auto done = task.get_future();
  async(std::move(task));
  done.wait();
}

// Hands out one piece at a time, so the lock is free while it runs and the work may queue more.
SerialQueue::Work EventLoop::takeDue(Clock::time_point now) {
  const std::scoped_lock lock(mutex_);
  if (queued_.empty() || queued_.begin()->first > now) return nullptr;
  return std::move(queued_.extract(queued_.begin()).mapped());
}

int EventLoop::millisecondsToSleep() {
  const std::scoped_lock lock(mutex_);
  if (queued_.empty()) return -1;
  // Rounded up, 0.4 ms becomes 1. Rounded down it would be 0, and the loop would spin until the
  // work is due.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(queued_.begin()->first - Clock::now());
  return std::max(static_cast<int>(left.count()), 0);
}

}  // namespace klv::platform
