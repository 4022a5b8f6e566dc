/*
 * Builds a TLS ClientHello from the inside out, wrapping each part in its length.
 */
#include "apps/desktop/model/names/testing/client_hello.h"

#include <string>

namespace klv::testing {
namespace {

using namespace std::string_literals;

// Puts a two-byte length, high byte first, before the body: 300 bytes get 1 and 44, as 300 = 1 *
// 256 + 44.
std::string counted(const std::string& body) {
  return std::string{static_cast<char>(body.size() >> 8), static_cast<char>(body.size())} + body;
}

}  // namespace

Bytes clientHello(std::optional<std::string_view> serverName) {
  std::string extensions = "\0\x0a"s + counted(counted("\0\x1d"s));
  if (serverName) extensions += "\0\0"s + counted(counted('\0' + counted(std::string(*serverName))));
  extensions += "\0\x15"s + counted(std::string(300, '\0'));

  const std::string random(32, 'r'), session = '\x20' + std::string(32, 's');
  const std::string hello = "\3\3" + random + session + counted("\x13\x01") + "\1\0"s + counted(extensions);
  // A handshake length has three bytes. The zero is the highest, and counted adds the other two.
  return copy_of(bytes_of("\x16\3\1" + counted("\1\0"s + counted(hello))));
}

}  // namespace klv::testing
