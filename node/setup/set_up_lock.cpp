#include "node/setup/set_up_lock.h"

#include <fcntl.h>
#include <sys/file.h>

namespace klv::init {

Result<UniqueFd> lock_set_up(const fs::path& state) {
  KLV_TRY(with_context(make_private_folder(state), "create {}", state));
  const fs::path file = state / "init.lock";
  UniqueFd lock(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return fail_errno("open {}", file);
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return lock;
  if (errno != EWOULDBLOCK) return fail_errno("lock {}", file);
  // The installer knows this sentence.
  return fail("another set-up of this node is still running; try again once it has ended");
}

}  // namespace klv::init
