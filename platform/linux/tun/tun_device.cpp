#include "platform/linux/tun/tun_device.h"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>

namespace klv::platform {

Result<TunDevice> TunDevice::create(std::string_view name) {
  UniqueFd fd(::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fail_errno("open /dev/net/tun");

  ifreq request{};
  name.copy(request.ifr_name, IFNAMSIZ - 1);
  request.ifr_flags = IFF_TUN | IFF_NO_PI | IFF_VNET_HDR;
  if (::ioctl(fd.get(), TUNSETIFF, &request) != 0) return fail_errno("create the tunnel interface");
  if (::ioctl(fd.get(), TUNSETOFFLOAD, TUN_F_CSUM | TUN_F_TSO4) != 0) return fail_errno("switch offloads on");

  const uint32_t index = ::if_nametoindex(request.ifr_name);
  if (index == 0) return fail_errno("find the tunnel interface");
  return TunDevice{std::move(fd), request.ifr_name, index};
}

}  // namespace klv::platform
