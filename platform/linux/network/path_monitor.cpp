#include "platform/linux/network/path_monitor.h"

#include <linux/netfilter/nf_tables.h>
#include <linux/netfilter/nfnetlink.h>
#include <sys/inotify.h>

#include "platform/linux/network/routing.h"

namespace klv::platform {
namespace {

constexpr std::chrono::milliseconds settlingTime(100);

/// A route that comes into our table is our own doing. One that leaves it may be anybody's.
bool mayBeForeign(const nlmsghdr& event) {
  if (event.nlmsg_type != RTM_NEWROUTE) return true;
  const ByteView table = Attributes::after<rtmsg>(event)[RTA_TABLE];
  return table.empty() || load_le<uint32_t>(table.data()) != Routing::table;
}

/// Reloading the machine's firewall commonly begins with removing every table.
bool removesTable(const nlmsghdr& event) { return NFNL_MSG_TYPE(event.nlmsg_type) == NFT_MSG_DELTABLE; }

}  // namespace

Result<std::unique_ptr<PathMonitor>> PathMonitor::start(EventLoop& loop, std::function<void()> onChange) {
  auto routes = KLV_TRY(NetlinkSocket::open(NETLINK_ROUTE, RTMGRP_LINK | RTMGRP_IPV4_IFADDR |
                                                               RTMGRP_IPV4_ROUTE | RTMGRP_IPV4_RULE |
                                                               RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE));
  auto firewall = KLV_TRY(NetlinkSocket::open(NETLINK_NETFILTER, 1 << (NFNLGRP_NFTABLES - 1)));
  UniqueFd files(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!files || ::inotify_add_watch(files.get(), "/etc", IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO) < 0) {
    return fail_errno("watch /etc");
  }
  return std::make_unique<PathMonitor>(loop, std::move(routes), std::move(firewall), std::move(files),
                                       std::move(onChange));
}

PathMonitor::PathMonitor(EventLoop& loop, NetlinkSocket routes, NetlinkSocket firewall, UniqueFd files,
                         std::function<void()> onChange)
    : onChange_(std::move(onChange)),
      settled_(loop),
      routes_(std::move(routes)),
      firewall_(std::move(firewall)),
      files_(std::move(files)),
      routesWatch_(loop, routes_.fd(), [this] { readNetlink(routes_, mayBeForeign); }),
      firewallWatch_(loop, firewall_.fd(), [this] { readNetlink(firewall_, removesTable); }),
      filesWatch_(loop, files_.get(), [this] { readFiles(); }) {
  const auto onSleep = [](sd_bus_message* signal, void* self, sd_bus_error*) {
    int fallingAsleep = 0;
    sd_bus_message_read(signal, "b", &fallingAsleep);
    if (!fallingAsleep) static_cast<PathMonitor*>(self)->changed();
    return 0;
  };
  if (bus_ && sd_bus_match_signal(bus_.get(), nullptr, "org.freedesktop.login1", "/org/freedesktop/login1",
                                  "org.freedesktop.login1.Manager", "PrepareForSleep", onSleep, this) >= 0) {
    busWatch_.emplace(loop, sd_bus_get_fd(bus_.get()), [this] { readBus(); });
    readBus();
  }
}

void PathMonitor::readNetlink(NetlinkSocket& events, bool (*matters)(const nlmsghdr&)) {
  const auto complete = events.drain([&](const nlmsghdr& event) {
    if (matters(event)) changed();
  });
  if (!complete) changed();
}

void PathMonitor::readFiles() {
  alignas(inotify_event) std::array<char, 4096> events;
  const ssize_t size = ::read(files_.get(), events.data(), events.size());
  for (ssize_t offset = 0; offset < size;) {
    const auto* event = reinterpret_cast<const inotify_event*>(&events[offset]);
    if (event->len == 0 || std::string_view(event->name) == "resolv.conf") changed();
    offset += sizeof *event + event->len;
  }
}

void PathMonitor::readBus() {
  int status = 0;
  while ((status = sd_bus_process(bus_.get(), nullptr)) > 0) continue;
  if (status < 0) busWatch_.reset();
}

void PathMonitor::changed() {
  if (!settled_.isPending()) settled_.start(settlingTime, onChange_);
}

}  // namespace klv::platform
