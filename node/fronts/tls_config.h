#pragma once

#include "core/transport/openssl.h"
#include "node/common/acme_challenge.h"

namespace klv::tls_front {

/// What all connections share of TLS. It presents the node's certificate whatever name is asked for, since
/// clients go by its pin; only an ACME validation gets the challenge certificate for its name instead.
class ServerConfig {
 public:
  ServerConfig(transport::OpenSslPtr<SSL_CTX> context, fs::path challenge_folder);

  SSL_CTX& context() const { return *context_; }

 private:
  class Resolver;

  std::shared_ptr<Resolver> resolver_;
  transport::OpenSslPtr<SSL_CTX> context_;
};

/// From PEM files: a chain that begins with the node's own certificate, and that one's key.
Result<ServerConfig> server_config(const fs::path& chain_file, const fs::path& key_file,
                                   const fs::path& challenge_folder = acme::challenge_folder);

}  // namespace klv::tls_front
