// What a large log costs, against the time that one core needs just to verify its signatures.

#include "core/netstate/log.h"

#include "core/netstate/addresses.h"
#include "core/netstate/testing/story.h"
#include "median_time.h"

using namespace klv;
using namespace klv::netstate;
using bench::median_time;
using testing::Story;

namespace {

/// A network that grows as real ones do: invites and joins, with some names and some revocations.
Log chain(size_t size) {
  Story story;
  const Subnet4 pool = *free_pool(story.state(), Story::key("node"), 17);
  story.sign("admin", SetPool{Story::key("node"), pool});
  for (uint32_t i = 1; story.log.size() < size; ++i) {
    const std::string device = fmt::format("device-{}", i);
    story.sign("node", Join{Story::request(story.invite(), device), Ipv4(pool.network.value + i)});
    if (i % 10 == 0) story.set_name(device, device, device);
    if (i % 20 == 0) story.sign("admin", RevokeDevice{Story::key(device)});
  }
  return story.log;
}

/// Changes that have not seen each other. Each has one signature and makes a record: the dearest mix to
/// replay.
Log siblings(size_t size) {
  Story story;
  std::vector<Change> changes;
  const SecretKey admin = Story::secret("admin");
  for (uint32_t i = 0; i < size; ++i) {
    const std::string name = fmt::format("device-{}", i);
    const AddDevice device{
        {Story::key(name), Story::wg(name), name}, name, Ipv4(Ipv4(10, 42, 128, 1).value + i)};
    changes.push_back(*Change::sign(story.log.network(), story.log.heads(), admin, device, Story::now));
  }
  story.log.insert_all(changes);
  return story.log;
}

/// Gives the time of loading.
double measure(std::string_view shape, const Log& log) {
  const Bytes file = log.to_bytes();
  const auto changes = log.missing({});
  const double verify = median_time([&] { std::ranges::for_each(changes, &Change::verify); });
  const double load = median_time([&] { Log::from_bytes(file)->state(); });

  // Each copy has a state already, so that dropping it is counted too.
  std::vector<Log> copies;
  for (int i = 0; i < 7; ++i) copies.emplace_back(log).state();
  const SecretKey admin = Story::secret("admin");
  auto copy = copies.begin();
  const double append = median_time([&] {
    copy->append(admin, Settings{{"1.1.1.1"}}, Story::now).value();
    copy++->state();
  });

  fmt::print("{:<9}{:>8}{:>9.1f} ms{:>9.1f} ms{:>7.2f}x{:>9.2f} ms{:>7.1f}%\n", shape, log.size(), verify,
             load, load / verify, append, 100 * append / verify);
  return load;
}

}  // namespace

int main() {
  fmt::print("{:<9}{:>8}{:>12}{:>20}{:>20}\n", "shape", "changes", "verify", "load (<= 0.5x)",
             "append (<= 5%)");
  for (const auto& [shape, make] : {std::pair{"chain", &chain}, {"siblings", &siblings}}) {
    const double small = measure(shape, make(1'000));
    const double large = measure(shape, make(10'000));
    fmt::print("{:<9}ten times the changes load in {:.1f}x the time (<= 12x)\n", shape, large / small);
  }
}
