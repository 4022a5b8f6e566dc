#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/files.h"

namespace klv::init {

struct InitArgs {
  fs::path state;
  fs::path etc;
  std::string wg_interface;
  uint16_t wg_port = 0;
  std::string public_host;
  uint16_t udp_port = 0;
  uint16_t tls_port = 0;
  std::optional<fs::path> obfs_file;
  std::optional<std::string> country;
  std::optional<std::string> time_zone;
  std::optional<std::string> exit_out_if;
  bool no_systemd = false;
  std::optional<std::string> operator_key;
  /// Where the units will find this program.
  fs::path binary;

  /// Refuses texts that would be taken for something else in a file or on a command line.
  Result<> check() const;

  /// The UDP front, then the TLS front. One has a scheme only if its port alone would mislead.
  std::vector<std::string> endpoints() const;
};

/// A name or an IPv4 address that is safe on a command line.
Result<> check_host_name(std::string_view name);

}  // namespace klv::init
