/*
 * Compares a pin with the SHA-256 of a certificate's bytes and of the public key info inside it.
 */
#include "apps/tunnel/node_pin.h"

#include <openssl/sha.h>

#include "core/base/der.h"

namespace klv::tunnel {
namespace {

NodePin digestOf(ByteView bytes) {
  NodePin digest;
  SHA256(bytes.data(), bytes.size(), digest.bytes.data());
  return digest;
}

}  // namespace

std::optional<NodePin> NodePin::keyPin(ByteView certificate) {
  return der::spki(certificate).transform(digestOf);
}

bool NodePin::matches(ByteView certificate) const {
  // Without a key the optional is empty and equals no pin.
  return digestOf(certificate) == *this || keyPin(certificate) == *this;
}

}  // namespace klv::tunnel
