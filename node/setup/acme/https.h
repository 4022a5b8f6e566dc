#pragma once

#include "core/proto/http.h"
#include "core/transport/host_port.h"

// As much HTTPS as it takes to talk to a certificate authority.

namespace klv::acme {

using proto::http::Response;

struct Url {
  transport::HostPort server;
  /// The host, with the port if one was written.
  std::string authority;
  std::string path;

  /// Only "https://".
  static Result<Url> parse(std::string_view text);
};

/// All that a server sent before it closed the connection.
Result<Response> parse_response(std::string_view received);

/// A GET, or with a message a POST of it, to a server that the system's root certificates vouch for.
Result<Response> fetch(std::string_view url, std::string_view signed_message = {});

}  // namespace klv::acme
