#include "platform/linux/provider/privileges.h"

#include <csignal>

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/host/provider_identity.h"

namespace klv::platform {

Result<> becomeProviderUser() {
  for (const uid_t uid : {outsideTunnelUid, insideTunnelUid}) {
    if (const passwd* user = ::getpwuid(uid)) {
      return fail("the tunnel needs the user id {}, which belongs to {}", uid, user->pw_name);
    }
  }

  // One capability stays: without it the system caps socket buffers at a size that a fast link overruns.
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3};
  constexpr uint32_t kept = CAP_TO_MASK(CAP_NET_ADMIN);
  const __user_cap_data_struct capabilities[_LINUX_CAPABILITY_U32S_3]{{.effective = kept, .permitted = kept}};

  const gid_t group = outsideTunnelUid;
  if (::prctl(PR_SET_KEEPCAPS, 1) != 0 || ::setgroups(0, nullptr) != 0 ||
      ::setresgid(group, group, group) != 0 ||
      ::setresuid(insideTunnelUid, outsideTunnelUid, outsideTunnelUid) != 0 ||
      ::syscall(SYS_capset, &header, capabilities) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_DUMPABLE, 0) != 0 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
    return fail_errno("give up root");
  }
  return {};
}

}  // namespace klv::platform
