#include "node/fronts/client_hello.h"

#include "core/base/binary.h"

namespace klv::tls_front::client_hello {
namespace {

/// Bytes behind their big-endian count.
template <class Count>
ByteView counted(Reader& reader) {
  return reader.raw(std::byteswap(reader.read<Count>()));
}

}  // namespace

std::string_view server_name(ByteView extension) {
  constexpr uint8_t host_name = 0;
  Reader outer(extension);
  Reader names(counted<uint16_t>(outer));
  return names.read<uint8_t>() == host_name ? text_of(counted<uint16_t>(names)) : "";
}

bool offers_protocol(ByteView extension, std::string_view protocol) {
  Reader outer(extension);
  return lists_protocol(counted<uint16_t>(outer), protocol);
}

bool lists_protocol(ByteView list, std::string_view protocol) {
  for (Reader reader(list); !reader.rest().empty();) {
    if (text_of(counted<uint8_t>(reader)) == protocol) return true;
  }
  return false;
}

}  // namespace klv::tls_front::client_hello
