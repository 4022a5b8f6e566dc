#include "platform/linux/network/resolved.h"

#include <net/if.h>
#include <sys/socket.h>

#include "platform/linux/network/system_bus.h"

namespace klv::platform {
namespace {

constexpr const char* service = "org.freedesktop.resolve1";

Result<> checked(int status) {
  if (status < 0) return fail(std::error_code(-status, std::generic_category()));
  return {};
}

template <class Fill>
Result<> setOnLink(sd_bus* bus, const char* method, uint32_t link, Fill fill) {
  sd_bus_message* call = nullptr;
  KLV_TRY(checked(sd_bus_message_new_method_call(bus, &call, service, "/org/freedesktop/resolve1",
                                                 "org.freedesktop.resolve1.Manager", method)));
  const std::unique_ptr<sd_bus_message, decltype(&sd_bus_message_unref)> owner(call, sd_bus_message_unref);
  // A message that could not be built is refused by the call.
  sd_bus_message_append(call, "i", link);
  fill(call);
  return with_context(checked(sd_bus_call(bus, call, 0, nullptr, nullptr)), "systemd-resolved: {}", method);
}

}  // namespace

Result<bool> routeQueriesOverLink(uint32_t link, const std::vector<Prefix>& servers) {
  const SystemBus bus = openSystemBus();
  if (!bus ||
      sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetNameOwner", nullptr, nullptr, "s", service) < 0) {
    return false;
  }

  KLV_TRY(setOnLink(bus.get(), "SetLinkDNS", link, [&](sd_bus_message* call) {
    sd_bus_message_open_container(call, 'a', "(iay)");
    for (const Prefix& server : servers) {
      sd_bus_message_open_container(call, 'r', "iay");
      sd_bus_message_append(call, "i", server.family());
      sd_bus_message_append_array(call, 'y', server.address.data(), server.address.size());
      sd_bus_message_close_container(call);
    }
    sd_bus_message_close_container(call);
  }));
  // The root domain, for routing only, wins over every link that is merely a default.
  KLV_TRY(setOnLink(bus.get(), "SetLinkDomains", link,
                    [](sd_bus_message* call) { sd_bus_message_append(call, "a(sb)", 1, ".", true); }));
  // Private names are answered from plain queries, and are not signed.
  for (const char* method : {"SetLinkDNSOverTLS", "SetLinkDNSSEC"}) {
    KLV_TRY(setOnLink(bus.get(), method, link,
                      [](sd_bus_message* call) { sd_bus_message_append(call, "s", "no"); }));
  }
  return true;
}

std::optional<std::vector<std::string>> resolvedServers(uint32_t except) {
  const SystemBus bus = openSystemBus();
  if (!bus) return std::nullopt;
  sd_bus_message* reply = nullptr;
  if (sd_bus_get_property(bus.get(), service, "/org/freedesktop/resolve1", "org.freedesktop.resolve1.Manager",
                          "DNS", nullptr, &reply, "a(iiay)") < 0) {
    return std::nullopt;
  }
  const std::unique_ptr<sd_bus_message, decltype(&sd_bus_message_unref)> owner(reply, sd_bus_message_unref);

  std::vector<std::string> servers;
  if (sd_bus_message_enter_container(reply, 'a', "(iiay)") < 0) return std::nullopt;
  while (sd_bus_message_enter_container(reply, 'r', "iiay") > 0) {
    int32_t link = 0, family = 0;
    const void* address = nullptr;
    size_t size = 0;
    if (sd_bus_message_read(reply, "ii", &link, &family) < 0 ||
        sd_bus_message_read_array(reply, 'y', &address, &size) < 0 ||
        sd_bus_message_exit_container(reply) < 0) {
      return std::nullopt;
    }
    const ByteView bytes(static_cast<const uint8_t*>(address), size);
    if (link != 0 && static_cast<uint32_t>(link) == except) continue;
    if (family == AF_INET && size == 4) servers.push_back(Ipv4(load_be<uint32_t>(bytes.data())).to_string());
    if (family != AF_INET6 || size != Ipv6::size) continue;
    const Ipv6 ipv6 = *Ipv6::from_bytes(bytes);
    std::string text = ipv6.to_string();
    // A link-local server is reached through its link alone.
    char name[IF_NAMESIZE] = {};
    if (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80 && link != 0 && ::if_indextoname(link, name))
      text += fmt::format("%{}", name);
    servers.push_back(std::move(text));
  }
  return servers;
}

}  // namespace klv::platform
