#include "node/common/certificate.h"

#include <openssl/x509v3.h>

#include "core/base/ip.h"
#include "core/crypto/random.h"
#include "core/transport/pin.h"

namespace klv::node {
namespace {

using transport::fail_openssl;

bool set_serial_number(X509* certificate) {
  std::array<uint8_t, sizeof(uint64_t)> random;
  random_bytes(random);
  return ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), load_le<uint64_t>(random.data()) | 1);
}

bool set_validity(X509* certificate) {
  return ASN1_TIME_set_string_X509(X509_getm_notBefore(certificate), "19750101000000Z") &&
         ASN1_TIME_set_string_X509(X509_getm_notAfter(certificate), "40960101000000Z");
}

bool set_subject_and_issuer(X509* certificate, std::string_view name) {
  // Given as a finished UTF8String, since OpenSSL would refuse to convert a name of more than 64 bytes.
  X509_NAME* subject = X509_get_subject_name(certificate);
  return X509_NAME_add_entry_by_NID(subject, NID_commonName, V_ASN1_UTF8STRING, bytes_of(name).data(),
                                    static_cast<int>(name.size()), -1, 0) &&
         X509_set_issuer_name(certificate, subject);
}

bool set_alternative_name(X509* certificate, const std::string& name) {
  const int kind = Ipv4::parse(name) || Ipv6::parse(name) ? GEN_IPADD : GEN_DNS;
  const std::unique_ptr<GENERAL_NAMES, decltype(&GENERAL_NAMES_free)> names(GENERAL_NAMES_new(),
                                                                            GENERAL_NAMES_free);
  GENERAL_NAME* entry = names ? a2i_GENERAL_NAME(nullptr, nullptr, nullptr, kind, name.c_str(), 0) : nullptr;
  return entry && sk_GENERAL_NAME_push(names.get(), entry) &&
         X509_add1_ext_i2d(certificate, NID_subject_alt_name, names.get(), 0, X509V3_ADD_DEFAULT) == 1;
}

}  // namespace

Result<PrivateKey> generate_tls_key() {
  PrivateKey key(EVP_EC_gen("P-256"));
  if (!key) return fail_openssl();
  return key;
}

Result<Certificate> self_signed(std::string_view name, EVP_PKEY& key,
                                std::span<X509_EXTENSION* const> more_extensions) {
  if (name.empty() || !std::ranges::all_of(name, [](char c) { return c > ' ' && c <= '~'; })) {
    return fail("a certificate cannot be made for the name `{}`", name);
  }
  Certificate certificate(X509_new());
  X509* x509 = certificate.get();
  bool ok = x509 && X509_set_version(x509, X509_VERSION_3) && set_serial_number(x509) && set_validity(x509) &&
            set_subject_and_issuer(x509, name) && set_alternative_name(x509, std::string(name));
  for (X509_EXTENSION* extension : more_extensions) ok = ok && X509_add_ext(x509, extension, -1);
  if (!ok || !X509_set_pubkey(x509, &key) || !X509_sign(x509, &key, EVP_sha256())) return fail_openssl();
  return certificate;
}

Result<Hash> write_self_signed(std::string_view name, const fs::path& folder) {
  const PrivateKey key = KLV_TRY(generate_tls_key());
  const Certificate certificate = KLV_TRY(self_signed(name, *key));
  const auto pin = transport::key_pin(transport::to_der(*certificate));
  if (!pin) return fail("tls.crt is not an X.509 certificate");

  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(error, "create {}", folder);
  const fs::path certificate_file = folder / "tls.crt", key_file = folder / "tls.key";
  KLV_TRY(with_context(write_atomic(certificate_file, KLV_TRY(pem::encode(*certificate)), 0644), "write {}",
                       certificate_file));
  KLV_TRY(with_context(write_atomic(key_file, KLV_TRY(pem::encode(*key)), 0600), "write {}", key_file));
  return *pin;
}

}  // namespace klv::node
