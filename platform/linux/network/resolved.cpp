#include "platform/linux/network/resolved.h"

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

}  // namespace klv::platform
