#include "core/obfs/testing/samples.h"

#include "core/crypto/random.h"

namespace klv::testing {

obfs::Params sample_params(uint32_t variant) {
  return {.jc = 5, .jmin = 48, .jmax = 640 + variant, .s = {71, 108, 24, 12}, .h = {11, 22, 33, 44}};
}

Bytes sample_message(obfs::Kind kind, size_t payload_size, uint64_t counter) {
  Bytes message(obfs::message_size[kind] + payload_size);
  random_bytes(message);
  store_le<uint32_t>(message.data(), kind + 1);
  store_le<uint32_t>(message.data() + 4, 0x01020304);
  store_le<uint64_t>(message.data() + 8, counter);
  // A handshake ends in a second MAC, which is zero unless the responder is under load.
  if (kind == obfs::initiation || kind == obfs::response) std::fill(message.end() - 16, message.end(), 0);
  return message;
}

}  // namespace klv::testing
