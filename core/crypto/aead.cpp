#include "core/crypto/aead.h"

#include <cstdlib>

#include <openssl/evp.h>
#include <sodium.h>

namespace klv {

Aead::Aead(const Secret<32>& key) : context_(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free) {
  static const EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
  if (!context_ || !EVP_EncryptInit_ex2(context_.get(), cipher, key.bytes.data(), nullptr, nullptr))
    std::abort();
}

bool Aead::run(Direction direction, uint64_t counter, MutableByteView text, ByteView associated) {
  std::array<uint8_t, 12> nonce{};
  store_le<uint64_t>(nonce.data() + 4, counter);
  const auto update = [&](uint8_t* out, ByteView in) {
    int written = 0;
    return in.empty() ||
           EVP_CipherUpdate(context_.get(), out, &written, in.data(), static_cast<int>(in.size()));
  };
  return EVP_CipherInit_ex2(context_.get(), nullptr, nullptr, nonce.data(), direction, nullptr) &&
         update(nullptr, associated) && update(text.data(), text);
}

void Aead::seal(uint64_t counter, MutableByteView box, ByteView associated) {
  uint8_t* tag = box.last<aead_tag_size>().data();
  int written = 0;
  // Going on after a failure would send the text in the clear.
  if (!run(sealing, counter, box.first(box.size() - aead_tag_size), associated) ||
      !EVP_CipherFinal_ex(context_.get(), tag, &written) ||
      !EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_GET_TAG, aead_tag_size, tag))
    std::abort();
}

bool Aead::open(uint64_t counter, MutableByteView box, ByteView associated) {
  if (box.size() < aead_tag_size) return false;
  uint8_t* tag = box.last<aead_tag_size>().data();
  int written = 0;
  return run(opening, counter, box.first(box.size() - aead_tag_size), associated) &&
         EVP_CIPHER_CTX_ctrl(context_.get(), EVP_CTRL_AEAD_SET_TAG, aead_tag_size, tag) &&
         EVP_CipherFinal_ex(context_.get(), tag, &written);
}

namespace xaead {

void seal(std::span<const uint8_t, 32> key, const Nonce& nonce, MutableByteView box, ByteView associated) {
  crypto_aead_xchacha20poly1305_ietf_encrypt(box.data(), nullptr, box.data(), box.size() - aead_tag_size,
                                             associated.data(), associated.size(), nullptr, nonce.data(),
                                             key.data());
}

bool open(std::span<const uint8_t, 32> key, const Nonce& nonce, MutableByteView box, ByteView associated) {
  return crypto_aead_xchacha20poly1305_ietf_decrypt(box.data(), nullptr, nullptr, box.data(), box.size(),
                                                    associated.data(), associated.size(), nonce.data(),
                                                    key.data()) == 0;
}

}  // namespace xaead
}  // namespace klv
