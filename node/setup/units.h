#pragma once

#include "node/setup/init_args.h"

// The texts of the node's systemd units. Paths are escaped here; the other values must have been checked.

namespace klv::init {

Result<std::string> agent_unit(const InitArgs& args, const std::optional<std::string>& exit_device);
Result<std::string> fronts_unit(const InitArgs& args);

/// The port that a fronts unit, perhaps edited by hand, gives to an option such as "--udp-listen".
std::optional<uint16_t> port_in_unit(std::string_view unit, std::string_view option);

struct CertUnits {
  std::string service;
  std::string timer;
};

Result<CertUnits> cert_units(const fs::path& program, std::string_view domain, const fs::path& etc);

}  // namespace klv::init
