#include "core/engine/waker.h"

#include <algorithm>

#include <poll.h>
#include <sys/eventfd.h>

namespace klv::engine {

Result<Waker> Waker::create() {
  UniqueFd fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!fd) return fail_errno("create an event descriptor");
  return Waker(std::move(fd));
}

void Waker::wake() const { ::eventfd_write(fd_.get(), 1); }

Waker::Outcome Waker::wait(std::chrono::nanoseconds limit, int fd, short events) const {
  pollfd watched[] = {{fd_.get(), POLLIN}, {fd, events}};
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(limit).count();
  ::poll(watched, std::size(watched), static_cast<int>(std::max<int64_t>(milliseconds, 0)));
  eventfd_t count = 0;
  return {.woken = watched[0].revents && ::eventfd_read(fd_.get(), &count) == 0,
          .ready = watched[1].revents != 0};
}

}  // namespace klv::engine
