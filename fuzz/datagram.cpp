// The disguised datagram. An input is tried as a datagram, as a message, and as an edit to a sound datagram.

#include <algorithm>
#include <cstdlib>

#include "core/obfs/codec.h"
#include "core/obfs/testing/samples.h"

using namespace klv;

namespace {

const obfs::Codec codec(testing::sample_params());

void receive(ByteView datagram) {
  Bytes copy = copy_of(datagram);
  const auto message = codec.decode_in_place(copy);
  if (message ? !obfs::Codec::kind_of(*message) : !std::ranges::equal(copy, datagram)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FastRandom random;
  const ByteView input(data, size);
  receive(input);
  codec.encode(input, random);
  if (size < 3) return 0;

  const auto kind = static_cast<obfs::Kind>(input[0] % 4);
  const Bytes message = testing::sample_message(kind, kind == obfs::data ? size : 0);
  Bytes datagram = codec.encode(message, random).back();
  if (codec.decode(datagram) != message) std::abort();

  const size_t at = input[1] % datagram.size();
  receive(ByteView(datagram).first(at));
  datagram[at] ^= input[2];
  receive(datagram);
  return 0;
}
