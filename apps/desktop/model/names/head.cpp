#include "apps/desktop/model/names/head.h"

#include <algorithm>

#include "core/base/binary.h"
#include "core/base/text.h"

namespace klv::app {
namespace {

constexpr uint8_t handshakeRecord = 22;
constexpr size_t recordHeaderSize = 5;
constexpr uint8_t clientHello = 1;
constexpr uint16_t serverNameExtension = 0;

bool isTls(ByteView received) { return !received.empty() && received[0] == handshakeRecord; }

/// The bytes behind a big-endian count, or as many of them as have come.
template <class Count>
ByteView counted(Reader& reader) {
  const size_t count = std::byteswap(reader.read<Count>());
  return reader.raw(std::min(count, reader.rest().size()));
}

std::optional<std::string> serverNameIn(Reader extension) {
  extension.raw(2 + 1);  // the list's length and the name's type
  const ByteView name = extension.raw(std::byteswap(extension.read<uint16_t>()));
  if (!extension.ok() || std::ranges::any_of(name, [](uint8_t byte) { return byte > 127; }))
    return std::nullopt;
  return to_lower(text_of(name));
}

std::optional<std::string> sni(ByteView received) {
  Reader hello(received);
  hello.raw(recordHeaderSize);
  if (hello.read<uint8_t>() != clientHello) return std::nullopt;
  hello.raw(3 + 2 + 32);     // length, version and random
  counted<uint8_t>(hello);   // session
  counted<uint16_t>(hello);  // cipher suites
  counted<uint8_t>(hello);   // compression methods

  for (Reader extensions(counted<uint16_t>(hello)); !extensions.rest().empty();) {
    const uint16_t type = std::byteswap(extensions.read<uint16_t>());
    const ByteView body = counted<uint16_t>(extensions);
    if (type == serverNameExtension) return serverNameIn(Reader(body));
  }
  return std::nullopt;
}

bool helloHasEnded(ByteView received) {
  Reader hello(received);
  hello.raw(recordHeaderSize);
  const uint32_t typeAndLength = std::byteswap(hello.read<uint32_t>());
  return hello.ok() &&
         (typeAndLength >> 24 != clientHello || hello.rest().size() >= (typeAndLength & 0xffffff));
}

/// What stands before the first blank line, once that has come.
std::optional<std::string_view> requestHead(ByteView received) {
  const std::string_view text = text_of(received).substr(0, maxHeadSize);
  const size_t end = std::min(text.find("\r\n\r\n"), text.find("\n\n"));
  if (end == text.npos) return std::nullopt;
  return text.substr(0, end);
}

// Bytes are compared as unsigned values: those above 127 are negative as `char`, and a search for one of them
// in a set of constant characters has been compiled to find nothing in the release build.

bool isLineBreak(uint8_t byte) {
  return byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r' || byte == 0x85;
}
bool isColon(uint8_t byte) { return byte == ':'; }
/// Latin-1's no-break space among them.
bool isBlank(uint8_t byte) { return byte == ' ' || byte == '\t' || byte == 0xa0; }

size_t firstWhere(std::string_view text, bool (*wanted)(uint8_t), bool is = true) {
  const auto found = std::ranges::find_if(text, [&](char c) { return wanted(uint8_t(c)) == is; });
  return size_t(found - text.begin());
}

/// Takes the first piece that is not empty off `text`, with the separator behind it.
std::string_view takePiece(std::string_view& text, bool (*isSeparator)(uint8_t)) {
  text.remove_prefix(firstWhere(text, isSeparator, false));
  const std::string_view piece = text.substr(0, firstWhere(text, isSeparator));
  text.remove_prefix(std::min(piece.size() + 1, text.size()));
  return piece;
}

std::string_view withoutBlanks(std::string_view text) {
  text.remove_prefix(firstWhere(text, isBlank, false));
  while (!text.empty() && isBlank(uint8_t(text.back()))) text.remove_suffix(1);
  return text;
}

std::optional<std::string> hostHeader(std::string_view head) {
  while (!head.empty()) {
    std::string_view line = takePiece(head, isLineBreak);
    const std::string_view field = takePiece(line, isColon);
    if (line.empty() || !equals_ignoring_case(withoutBlanks(field), "host")) continue;
    std::string_view value = withoutBlanks(line);
    return to_lower(takePiece(value, isColon));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> sniffHost(ByteView received) {
  if (isTls(received)) return sni(received);
  return requestHead(received).and_then(hostHeader);
}

bool headHasEnded(ByteView received) {
  if (received.size() >= maxHeadSize) return true;
  return isTls(received) ? helloHasEnded(received) : requestHead(received).has_value();
}

}  // namespace klv::app
