#pragma once

#include <memory>

#include <systemd/sd-bus.h>

namespace klv::platform {

struct CloseBus {
  void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};

using SystemBus = std::unique_ptr<sd_bus, CloseBus>;

/// Null on a machine that runs none.
inline SystemBus openSystemBus() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) >= 0) sd_bus_set_method_call_timeout(bus, 5'000'000);
  return SystemBus(bus);
}

}  // namespace klv::platform
