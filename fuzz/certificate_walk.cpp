// The walk to a certificate's key. An input is tried as it is, and as edits to a certificate's skeleton.

#include <cstdlib>

#include "core/base/der.h"
#include "core/base/encoding.h"

using namespace klv;

namespace {

void walk(ByteView certificate) {
  const auto key = der::spki(certificate);
  if (!key) return;
  const bool inside = key->begin() >= certificate.begin() && key->end() <= certificate.end();
  if (!inside || der::tlv(*key).value().whole.size() != key->size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Bytes skeleton =
      *hex::decode("3082001b308116a003020102020107300030003000300030020500a3003000");
  if (!der::spki(skeleton)) std::abort();
  walk({data, size});

  Bytes edited = skeleton;
  for (size_t at = 0; at + 1 < size; at += 2) {
    edited[data[at] % edited.size()] = data[at + 1];
    walk(edited);
  }
  return 0;
}
