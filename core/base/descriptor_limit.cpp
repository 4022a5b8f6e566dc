#include "core/base/descriptor_limit.h"

#include <atomic>

#include <sys/resource.h>

namespace klv {
namespace {

// Written once, before the children that read it are forked.
rlimit limit_at_start{};
std::atomic<bool> lifted = false;

}  // namespace

void lift_descriptor_limit() {
  rlimit limit{};
  if (lifted || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit_at_start = limit;
  lifted = true;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

void restore_descriptor_limit() {
  if (lifted) ::setrlimit(RLIMIT_NOFILE, &limit_at_start);
}

}  // namespace klv
