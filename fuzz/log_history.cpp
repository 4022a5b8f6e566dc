// Validly signed histories, which edits to bytes never reach: the input chooses who does what on which fork.

#include <cstdlib>

#include "core/netstate/testing/random_history.h"

using namespace klv::netstate;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t next = 0;
  const auto story =
      testing::random_history([&](size_t bound) { return next < size ? data[next++] % bound : 0; }, size / 8);

  auto changes = story.log.missing({});
  std::ranges::sort(changes, {}, &Change::hash);
  Log copy(story.log.network());
  copy.insert_all(changes);
  if (testing::broken_promise(copy) || testing::describe(*copy.state()) != testing::describe(story.state()))
    std::abort();
  return 0;
}
