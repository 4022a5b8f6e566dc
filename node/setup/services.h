#pragma once

#include "node/agent/runner.h"
#include "node/setup/units.h"

namespace klv::init {

/// What has changed under services that read it only when they start.
struct Restarts {
  bool fronts = false;
  bool agent = false;
};

/// The node's three systemd services.
class Services {
 public:
  /// Changes nothing, so that options which cannot be served are refused while the node is still whole.
  static Result<Services> plan(agent::Runner& runner, const InitArgs& args);

  /// Writes the units that are due, and leaves everything enabled and running.
  Result<> install(Restarts restarts);

 private:
  explicit Services(agent::Runner& runner) : runner_(runner) {}

  Result<> systemctl(const std::vector<std::string>& arguments);
  Result<> start_new_fronts();
  Result<> start_cert_timer();

  agent::Runner& runner_;
  std::string agent_unit_;
  /// Nothing if there is a unit already: it belongs to the operator from then on.
  std::optional<std::string> new_fronts_unit_;
  CertUnits cert_units_;
};

/// Sets up the daily certificate check alone, to be run by this executable.
Result<> install_cert_check(std::string_view domain, const fs::path& etc);

}  // namespace klv::init
