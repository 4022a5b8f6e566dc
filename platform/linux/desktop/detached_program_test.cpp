/*
 * Checks that a detached program gets back the soft descriptor limit from before the app lifted
 * its own, and that an unknown program is reported as a failure.
 */
#include "platform/linux/desktop/detached_program.h"

#include <fstream>

#include <sys/resource.h>

#include "apps/desktop/support/testing/qt.h"
#include "core/base/descriptor_limit.h"
#include "core/base/testing/temp_folder.h"

namespace klv::platform {
namespace {

TEST(DetachedProgram, StartsWithTheLimitThatTheAppWasStartedWith) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max < 100) GTEST_SKIP() << "the hard limit leaves nothing to lift";
  rlimit low = before;
  // Lowered before the lift, so that 72 is the value that the start has to bring back.
  low.rlim_cur = 72;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  lift_descriptor_limit();

  const testing::TempFolder folder;
  const fs::path seen = folder / "limit";
  // The shell writes under another name and then renames, so a file that exists is already
  // complete.
  ASSERT_TRUE(
      startDetached("sh", {"-c", QString::fromStdString("ulimit -Sn > " + seen.string() + ".part && mv " +
                                                        seen.string() + ".part " + seen.string())}));
  // startDetached returns once the middle child has ended, which may be before the shell has run.
  EXPECT_TRUE(testing::eventually([&] { return fs::exists(seen); }));
  std::ifstream file(seen);
  std::string limit;
  file >> limit;
  EXPECT_EQ(limit, "72");
  EXPECT_FALSE(startDetached("no-such-program-here", {}));
}

}  // namespace
}  // namespace klv::platform
