// Preloaded into a program, this makes its wall clock wrong: the kernel has one for all the lab's machines.
// The file that LAB_CLOCK_ERROR names holds the error in seconds, as a native 64-bit number, and may change.

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const volatile int64_t* map_error() {
  const int file = ::open(std::getenv("LAB_CLOCK_ERROR"), O_RDONLY);
  const void* mapped = ::mmap(nullptr, sizeof(int64_t), PROT_READ, MAP_SHARED, file, 0);
  if (mapped == MAP_FAILED) std::abort();
  ::close(file);
  return static_cast<const int64_t*>(mapped);
}

timespec wall_time() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

#pragma GCC visibility push(default)

extern "C" int clock_gettime(clockid_t clock, timespec* now) noexcept {
  static const auto real = reinterpret_cast<decltype(&clock_gettime)>(::dlsym(RTLD_NEXT, "clock_gettime"));
  static const auto* error = map_error();
  const int result = real(clock, now);
  if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE) now->tv_sec += *error;
  return result;
}

extern "C" int gettimeofday(timeval* now, void*) noexcept {
  const timespec exact = wall_time();
  *now = {exact.tv_sec, exact.tv_nsec / 1000};
  return 0;
}

extern "C" time_t time(time_t* copy) noexcept {
  const time_t now = wall_time().tv_sec;
  if (copy) *copy = now;
  return now;
}

#pragma GCC visibility pop
