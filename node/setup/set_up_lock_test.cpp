#include "node/setup/set_up_lock.h"

#include <sys/stat.h>

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"

namespace klv::init {
namespace {

using klv::testing::error_of;
using klv::testing::must;

TEST(SetUpLock, IsHeldByOneSetUpAtATimeInAFolderOfRootsOwn) {
  const klv::testing::TempFolder folder;
  const fs::path state = folder.path() / "state";
  {
    const UniqueFd first = must(lock_set_up(state));
    EXPECT_EQ(error_of(lock_set_up(state)),
              "another set-up of this node is still running; try again once it has ended");
    EXPECT_EQ(fs::status(state).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(state / "init.lock").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_TRUE(lock_set_up(state));

  // Whatever stands in the lock's place is not followed.
  const fs::path elsewhere = folder.path() / "elsewhere";
  fs::remove(state / "init.lock");
  fs::create_symlink(elsewhere, state / "init.lock");
  EXPECT_FALSE(lock_set_up(state));
  EXPECT_FALSE(fs::exists(elsewhere));
}

}  // namespace
}  // namespace klv::init
