// What the name forwarder reads of a peer's first bytes. An input is tried as it is, inside a request, and as
// edits to a real hello.

#include <cstdlib>

#include "apps/desktop/model/names/head.h"
#include "apps/desktop/model/names/testing/client_hello.h"
#include "core/base/text.h"
#include "edits.h"

using namespace klv;
using namespace klv::app;

namespace {

void sniff(ByteView received) {
  const auto host = sniffHost(received);
  if (host && !to_lower(text_of(received)).contains(*host)) std::abort();

  // How the bytes were cut into packets must not decide where they go.
  const ByteView earlier = received.first(received.size() * 2 / 3);
  if (const auto early = sniffHost(earlier); early && early != host) std::abort();
  if (headHasEnded(earlier) && !headHasEnded(received)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView input(data, size);
  sniff(input);
  sniff(bytes_of("GET / HTTP/1.1\r\nHost" + std::string(text_of(input)) + "\r\n\r\nHost: body\n\n"));
  sniff(fuzz::edited(testing::clientHello("Wiki.internal"), input));
  return 0;
}
