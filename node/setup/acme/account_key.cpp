#include "node/setup/acme/account_key.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>

#include "node/common/certificate.h"
#include "node/setup/acme/der.h"

namespace klv::acme {
namespace {

using transport::fail_openssl;

constexpr size_t number_size = 32;

Result<std::string> coordinate(const EVP_PKEY& key, const char* name) {
  BIGNUM* number = nullptr;
  if (!EVP_PKEY_get_bn_param(&key, name, &number)) return fail_openssl();
  std::array<uint8_t, number_size> bytes;
  if (BN_bn2binpad(owned(number, BN_free).get(), bytes.data(), bytes.size()) < 0)
    return fail("not a P-256 key");
  return base64url::encode(bytes);
}

}  // namespace

Result<AccountKey> AccountKey::of(node::PrivateKey key) {
  const std::string x = KLV_TRY(coordinate(*key, OSSL_PKEY_PARAM_EC_PUB_X));
  const std::string y = KLV_TRY(coordinate(*key, OSSL_PKEY_PARAM_EC_PUB_Y));
  return AccountKey(std::move(key), fmt::format(R"({{"crv":"P-256","kty":"EC","x":"{}","y":"{}"}})", x, y));
}

Result<AccountKey> AccountKey::generate() { return of(KLV_TRY(node::generate_tls_key())); }

Result<AccountKey> AccountKey::from_pkcs8(ByteView der) {
  const uint8_t* start = der.data();
  node::PrivateKey key(d2i_PrivateKey(EVP_PKEY_EC, nullptr, &start, std::ssize(der)));
  if (!key) return fail_openssl();
  return of(std::move(key));
}

Result<Bytes> AccountKey::to_pkcs8() const {
  return der_of(owned(EVP_PKEY2PKCS8(key_.get()), PKCS8_PRIV_KEY_INFO_free).get(), i2d_PKCS8_PRIV_KEY_INFO);
}

Result<Bytes> AccountKey::sign(std::string_view message) const {
  const auto context = owned(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Bytes der(EVP_PKEY_get_size(key_.get()));
  size_t size = der.size();
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1 ||
      EVP_DigestSign(context.get(), der.data(), &size, bytes_of(message).data(), message.size()) != 1) {
    return fail_openssl();
  }

  const uint8_t* start = der.data();
  const auto pair = owned(d2i_ECDSA_SIG(nullptr, &start, static_cast<long>(size)), ECDSA_SIG_free);
  Bytes signature(2 * number_size);
  if (!pair || BN_bn2binpad(ECDSA_SIG_get0_r(pair.get()), &signature[0], number_size) < 0 ||
      BN_bn2binpad(ECDSA_SIG_get0_s(pair.get()), &signature[number_size], number_size) < 0) {
    return fail_openssl();
  }
  return signature;
}

Hash AccountKey::key_authorization_digest(std::string_view token) const {
  const std::string thumbprint = base64url::encode(Hash::of({bytes_of(jwk_)}));
  return Hash::of({bytes_of(token), bytes_of("."), bytes_of(thumbprint)});
}

}  // namespace klv::acme
