#include "platform/linux/provider/privileges.h"

#include <csignal>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/host/provider_identity.h"

namespace klv::platform {

Result<> becomeProviderUser() {
  for (const uid_t uid : {outsideTunnelUid, insideTunnelUid}) {
    if (const passwd* user = ::getpwuid(uid)) {
      return fail("the tunnel needs the user id {}, which belongs to {}", uid, user->pw_name);
    }
  }

  // Leaving root for good clears every capability: what parses the network's packets could otherwise change
  // the machine's routes and lift the lock. The host raises the limits of socket buffers instead.
  const gid_t group = outsideTunnelUid;
  if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
      ::setresuid(insideTunnelUid, outsideTunnelUid, outsideTunnelUid) != 0 ||
      ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_DUMPABLE, 0) != 0 ||
      ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
    return fail_errno("give up root");
  }
  return {};
}

}  // namespace klv::platform
