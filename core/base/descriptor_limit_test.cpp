#include "core/base/descriptor_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace klv {
namespace {

rlim_t soft_limit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

TEST(DescriptorLimit, IsLiftedHereAndPutBackInAChild) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max < 100) GTEST_SKIP() << "the hard limit leaves nothing to lift";
  rlimit low = before;
  low.rlim_cur = 72;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

  lift_descriptor_limit();
  EXPECT_EQ(soft_limit(), before.rlim_max);
  // A second call keeps the limit of the first.
  lift_descriptor_limit();

  const pid_t child = ::fork();
  if (child == 0) {
    restore_descriptor_limit();
    ::_exit(soft_limit() == 72 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(soft_limit(), before.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
}  // namespace klv
