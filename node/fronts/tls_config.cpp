#include "node/fronts/tls_config.h"

#include <openssl/ssl.h>

#include "node/common/pem.h"
#include "node/fronts/client_hello.h"

namespace klv::tls_front {
namespace {

using namespace node;
using transport::fail_openssl;

Result<PrivateKey> read_key(const fs::path& file) {
  return pem::private_key(text_of(KLV_TRY(read_file(file))));
}

Result<> present_by_default(SSL_CTX* context, std::span<const Certificate> chain, EVP_PKEY* key) {
  if (chain.empty()) return fail("the certificate chain is empty");
  bool ok = SSL_CTX_use_cert_and_key(context, chain[0].get(), key, nullptr, 1);
  for (const Certificate& link : chain.subspan(1)) ok = ok && SSL_CTX_add1_chain_cert(context, link.get());
  if (!ok) return fail_openssl();
  return {};
}

Result<> present_instead(SSL* session, std::span<const Certificate> chain, EVP_PKEY* key) {
  if (chain.empty()) return fail("the certificate chain is empty");
  SSL_certs_clear(session);
  bool ok = SSL_use_cert_and_key(session, chain[0].get(), key, nullptr, 1);
  for (const Certificate& link : chain.subspan(1)) ok = ok && SSL_add1_chain_cert(session, link.get());
  if (!ok) return fail_openssl();
  return {};
}

int select_protocol(SSL*, const uint8_t** chosen, uint8_t* chosen_size, const uint8_t* offered,
                    unsigned offered_size, void*) {
  for (const std::string_view ours : {std::string_view("http/1.1"), acme::challenge_protocol}) {
    if (!client_hello::lists_protocol({offered, offered_size}, ours)) continue;
    *chosen = bytes_of(ours).data();
    *chosen_size = ours.size();
    return SSL_TLSEXT_ERR_OK;
  }
  return SSL_TLSEXT_ERR_ALERT_FATAL;
}

/// Empty when the hello has none of that type.
ByteView extension(SSL* session, unsigned type) {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  return SSL_client_hello_get0_ext(session, type, &bytes, &size) ? ByteView(bytes, size) : ByteView();
}

}  // namespace

class ServerConfig::Resolver {
 public:
  explicit Resolver(fs::path challenge_folder) : challenge_folder_(std::move(challenge_folder)) {}

  static int on_hello(SSL* session, int* alert, void* resolver) {
    if (static_cast<const Resolver*>(resolver)->resolve(session)) return SSL_CLIENT_HELLO_SUCCESS;
    *alert = SSL_AD_HANDSHAKE_FAILURE;
    return SSL_CLIENT_HELLO_ERROR;
  }

 private:
  Result<> resolve(SSL* session) const {
    const ByteView protocols = extension(session, TLSEXT_TYPE_application_layer_protocol_negotiation);
    if (!client_hello::offers_protocol(protocols, acme::challenge_protocol)) return {};

    const std::string_view name = client_hello::server_name(extension(session, TLSEXT_TYPE_server_name));
    if (!acme::valid_name(name)) return fail("no valid server name");
    const Bytes file = KLV_TRY(read_file(acme::challenge_file(name, challenge_folder_)));
    const auto chain = KLV_TRY(pem::certificates(text_of(file)));
    const PrivateKey key = KLV_TRY(pem::private_key(text_of(file)));
    return present_instead(session, chain, key.get());
  }

  fs::path challenge_folder_;
};

ServerConfig::ServerConfig(transport::OpenSslPtr<SSL_CTX> context, fs::path challenge_folder)
    : resolver_(std::make_shared<Resolver>(std::move(challenge_folder))), context_(std::move(context)) {
  SSL_CTX_set_client_hello_cb(context_.get(), Resolver::on_hello, resolver_.get());
  SSL_CTX_set_alpn_select_cb(context_.get(), select_protocol, nullptr);
  // An idle tunnel then holds no record buffers.
  SSL_CTX_set_mode(context_.get(), SSL_MODE_RELEASE_BUFFERS);
}

Result<ServerConfig> server_config(const fs::path& chain_file, const fs::path& key_file,
                                   const fs::path& challenge_folder) {
  const Bytes chain_text = KLV_TRY(with_context(read_file(chain_file), "read {}", chain_file));
  const auto chain = KLV_TRY(pem::certificates(text_of(chain_text)));
  const PrivateKey key = KLV_TRY(with_context(read_key(key_file), "read {}", key_file));

  transport::OpenSslPtr<SSL_CTX> context(SSL_CTX_new(TLS_server_method()));
  if (!context || !SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION)) return fail_openssl();
  KLV_TRY(present_by_default(context.get(), chain, key.get()));
  return ServerConfig(std::move(context), challenge_folder);
}

}  // namespace klv::tls_front
