#include "platform/linux/desktop/links.h"

#include <net/if_arp.h>

namespace klv::platform {
namespace {

QString textOf(ByteView attribute) {
  return QString::fromUtf8(text_of(attribute).data(), std::ranges::find(attribute, 0) - attribute.begin());
}

/// Tunnels go by any name. A modem's link is point-to-point too, so the flags do not tell either.
LinkKind kindOf(uint16_t type, const QString& driver) {
  if (type == ARPHRD_LOOPBACK) return LinkKind::loopback;
  const bool carriesBareIp = type == ARPHRD_NONE && !driver.isEmpty() && driver != "wwan";
  return carriesBareIp || driver == "tun" || driver.startsWith("vti") ? LinkKind::tunnel : LinkKind::ordinary;
}

}  // namespace

Result<std::unordered_map<uint32_t, Link>> listLinks(NetlinkSocket& routes) {
  std::unordered_map<uint32_t, Link> links;
  KLV_TRY(routes.ask({RTM_GETLINK, NLM_F_DUMP, ifinfomsg{}}, [&](const nlmsghdr& message) {
    const auto& link = headerOf<ifinfomsg>(message);
    const auto attributes = Attributes::after<ifinfomsg>(message);
    links[link.ifi_index] = {textOf(attributes[IFLA_IFNAME]),
                             kindOf(link.ifi_type, textOf(attributes.nested(IFLA_LINKINFO)[IFLA_INFO_KIND]))};
  }));
  KLV_TRY(
      routes.ask({RTM_GETADDR, NLM_F_DUMP, ifaddrmsg{.ifa_family = AF_INET}}, [&](const nlmsghdr& message) {
        const ByteView address = Attributes::after<ifaddrmsg>(message)[IFA_LOCAL];
        if (address.size() != sizeof(uint32_t)) return;
        links[headerOf<ifaddrmsg>(message).ifa_index].addresses.emplace_back(
            load_be<uint32_t>(address.data()));
      }));
  return links;
}

}  // namespace klv::platform
