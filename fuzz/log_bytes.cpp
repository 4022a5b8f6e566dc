// The log file, a change and a join request. An input is tried as it is, and as edits to a valid sample of
// each.

#include <cstdlib>

#include "core/netstate/testing/story.h"
#include "edits.h"

using namespace klv;
using namespace klv::netstate;
using klv::fuzz::edited;

namespace {

struct Samples {
  Bytes file, request;
  std::vector<Change> changes;
};

Samples make_samples() {
  testing::Story story;
  const auto ticket =
      story.invite("admin", {.guest = GuestLimits{{story.key("node")}, {story.key("laptop")}}});
  story.join(ticket, "guest");
  story.set_name("laptop", "wiki", "laptop");
  story.sign("admin", Settings{{"1.1.1.1"}, {"udp"}, {1, 2, 3}});
  return {story.log.to_bytes(), story.request(ticket, "guest").to_bytes(), story.log.missing({})};
}

// Whatever parses must be written back as the very same bytes, so that no value has a second
// encoding. Bytes that do not parse pass.
template <class T>
void read_back(ByteView bytes) {
  if (const auto value = T::from_bytes(bytes); value && !std::ranges::equal(value->to_bytes(), bytes))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The story is signed once, on the first input. Edits cannot pile up in the samples, because
  // edited() changes a copy.
  static const Samples samples = make_samples();
  const ByteView input(data, size);

  read_back<JoinRequest>(input);
  read_back<JoinRequest>(edited(samples.request, input));
  read_back<Change>(input);
  for (const Change& change : samples.changes) read_back<Change>(edited(change.to_bytes(), input));
  for (const Bytes& file : {copy_of(input), edited(samples.file, input)}) {
    // A log that parses may still hold changes that make no sense together, so its state is worked
    // out too. The result is not compared with anything.
    if (const auto log = Log::from_bytes(file)) log->state();
  }
  return 0;
}
