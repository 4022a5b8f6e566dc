// The HTTP message reader, as the agent and its clients use it. However the input is cut, the outcome is the
// same.

#include <cstdlib>

#include "core/proto/http.h"

using namespace klv;
using namespace klv::proto::http;

namespace {

/// The failure, or else all that was understood.
std::string outcome(ByteView input, size_t piece) {
  MessageReader reader;
  while (!reader.complete()) {
    const ByteView next = input.first(std::min(piece, input.size()));
    input = input.subspan(next.size());
    if (const auto fed = reader.feed(next); !fed) return fed.error().message;
  }
  const Head& head = *reader.head();
  std::string text = fmt::format("{} {} ", Request::from_head(head).value_or(Request()).path,
                                 Response::from_head(head).value_or(Response()).status);
  for (const auto& [name, value] : head.headers) text += fmt::format("{}={} ", name, value);
  return text.append(text_of(reader.take_body()));
}

void check(ByteView input) {
  // Beyond this, whether the head is too large rightly depends on the cuts.
  input = input.first(std::min(input.size(), max_head_size));
  if (outcome(input, read_size) != outcome(input, 3)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = text_of({data, size});
  check(bytes_of(input));
  check(bytes_of(fmt::format("{}\r\n\r\n", input)));
  check(bytes_of(fmt::format("POST / HTTP/1.1\r\nContent-Length:{0}\r\n\r\n{0}", input)));
  check(bytes_of(fmt::format("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n{0}\r\n\r\nbody", input)));
  return 0;
}
