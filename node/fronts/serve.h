#pragma once

#include <optional>
#include <string>

#include "core/base/files.h"
#include "core/transport/socket_address.h"

namespace klv::node {

struct ServeArgs {
  fs::path params;
  std::optional<fs::path> params_dir;
  std::string params_prefix;

  transport::SocketAddress udp_listen;
  transport::SocketAddress tls_listen;
  /// Without both, the TLS front is off.
  std::optional<fs::path> tls_cert;
  std::optional<fs::path> tls_key;

  transport::SocketAddress upstream;
  transport::SocketAddress agent;

  /// Without it, the leak-check page is off.
  std::optional<transport::SocketAddress> check_listen;
  std::optional<std::string> exit_ip;
  std::optional<std::string> exit_country;
  std::optional<std::string> exit_timezone;
};

/// Runs the fronts until one of them fails. Every file is read once, before any port is bound.
Result<> serve(const ServeArgs& args);

}  // namespace klv::node
