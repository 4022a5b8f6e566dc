#include "node/setup/acme/proofs.h"

#include <openssl/x509v3.h>

#include "node/common/acme_challenge.h"
#include "node/common/certificate.h"
#include "node/setup/acme/der.h"

namespace klv::acme {
namespace {

using transport::fail_openssl;

constexpr char acme_identifier[] = "1.3.6.1.5.5.7.1.31";

/// `value` is in the syntax of OpenSSL's configuration files.
auto extension(const char* name, const std::string& value) {
  return owned(X509V3_EXT_nconf(nullptr, nullptr, name, value.c_str()), X509_EXTENSION_free);
}

/// The fronts run as a user of their own, so the umask must not shut them out.
Result<> make_challenge_folder() {
  const fs::path folder = challenge_folder;
  for (const fs::path& step : {folder.parent_path(), folder}) {
    std::error_code error;
    const bool is_new = fs::create_directory(step, error);
    if (!error && (is_new || step == folder)) fs::permissions(step, fs::perms(0755), error);
    if (error) return fail(error, "create {}", step);
  }
  return {};
}

}  // namespace

Result<> write_challenge(std::string_view domain, const Hash& digest) {
  KLV_TRY(make_challenge_folder());
  // An OCTET STRING (04) of 32 (20) bytes.
  const auto proof = extension(acme_identifier, "critical,DER:0420" + digest.to_hex());
  if (!proof) return fail_openssl();
  const node::PrivateKey key = KLV_TRY(node::generate_tls_key());
  const node::Certificate certificate = KLV_TRY(node::self_signed(domain, *key, std::array{proof.get()}));
  std::string text = KLV_TRY(node::pem::encode(*certificate));
  text += KLV_TRY(node::pem::encode(*key));
  const fs::path file = challenge_file(domain);
  return with_context(write_atomic(file, text, 0644), "write {}", file);
}

void remove_challenge(std::string_view domain) {
  std::error_code ignored;
  fs::remove(challenge_file(domain), ignored);
}

Result<Bytes> signing_request(std::string_view domain, EVP_PKEY& key) {
  // Critical, as it has to be where the subject is empty.
  const auto name = extension("subjectAltName", fmt::format("critical,DNS:{}", domain));
  const auto extensions =
      owned(sk_X509_EXTENSION_new_null(), +[](X509_EXTENSIONS* list) { sk_X509_EXTENSION_free(list); });
  const auto request = owned(X509_REQ_new(), X509_REQ_free);
  if (!name || !extensions || !request || sk_X509_EXTENSION_push(extensions.get(), name.get()) <= 0 ||
      !X509_REQ_add_extensions(request.get(), extensions.get()) ||
      !X509_REQ_set_pubkey(request.get(), &key) || !X509_REQ_sign(request.get(), &key, EVP_sha256())) {
    return fail_openssl();
  }
  return der_of(request.get(), i2d_X509_REQ);
}

}  // namespace klv::acme
