// What members of one large network cost the others on the same node: a tiny sync of a small network while
// four members upload to a network of 40,000 changes, against the same sync alone; and how much memory
// uploads of small changes that can never be taken in cost, against the bytes that the agent reads.

#include <atomic>
#include <thread>

#include <sys/resource.h>

#include "core/crypto/random.h"
#include "core/proto/paths.h"
#include "core/proto/sync_request.h"
#include "median_time.h"
#include "node/agent/shared.h"
#include "node/agent/testing/fake_machine.h"
#include "node/agent/testing/networks.h"

using namespace klv;
using namespace klv::agent;
using namespace klv::netstate;
using agent::testing::Story;
using bench::median_time;

namespace {

constexpr size_t large_size = 40'000;
constexpr int uploaders = 4;
constexpr size_t upload_size = 16 << 20;

Story large_network() {
  Story story = agent::testing::network("Large", 7);
  while (story.log.size() < large_size) {
    story.sign("admin",
               CreateInvite{SecretKey::generate().public_key(), Story::key("node"), unix_now() + 600, 1});
  }
  return story;
}

Bytes upload(const Story& story, std::vector<Change> changes) {
  return proto::SyncRequest::sign(story.log.network(), Story::secret("admin"), unix_now(), story.log.heads(),
                                  std::move(changes))
      .to_bytes();
}

/// Changes whose parents nobody has, with signatures that fail, as many as fill one body.
Bytes unplaceable_changes(const Story& story) {
  std::vector<Change> changes;
  size_t size = 0;
  const SecretKey admin = Story::secret("admin");
  while (size < upload_size - 4096) {
    Hash parent;
    random_bytes(parent.bytes);
    Bytes bytes = Change::sign(story.log.network(), {parent}, admin,
                               SetName{.name = "wiki", .target = Story::key("node")}, unix_now())
                      .value()
                      .to_bytes();
    bytes.back() ^= 1;
    size += bytes.size() + 4;
    changes.push_back(Change::from_bytes(bytes).value());
  }
  return upload(story, std::move(changes));
}

size_t peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<size_t>(usage.ru_maxrss);
}

Result<> measure(const fs::path& state) {
  const Story large = large_network();
  Story small = agent::testing::network("Small", 8);
  KLV_TRY(import_log(state, large.log.to_bytes()));
  KLV_TRY(import_log(state, small.log.to_bytes()));
  KLV_TRY(write_atomic(node_key_file(state), Story::secret("node").seed()));
  agent::testing::FakeMachine machine;
  const auto shared = KLV_TRY(Shared::load({state}, machine));

  const auto tiny_sync = [&] {
    const auto request =
        agent::testing::post(small, proto::route::sync,
                             proto::SyncRequest::sign(small.log.network(), Story::secret("admin"), unix_now(),
                                                      small.log.heads(), {})
                                 .to_bytes());
    if (shared->handle(request).status != 200) std::abort();
  };
  const double alone = median_time(tiny_sync);

  std::atomic<bool> done = false;
  std::atomic<int> uploads = 0;
  std::vector<std::jthread> members;
  for (int member = 0; member < uploaders; ++member) {
    members.emplace_back([&, member] {
      Story mine = large;
      for (int number = 0; !done; ++number) {
        const std::vector<Hash> before = mine.log.heads();
        mine.set_name("admin", fmt::format("m{}-{}", member, number), "node");
        const auto request =
            agent::testing::post(mine, proto::route::sync, upload(large, mine.log.missing(before)));
        if (shared->handle(request).status != 200) std::abort();
        ++uploads;
      }
    });
  }
  while (uploads < uploaders) std::this_thread::yield();
  const double beside = median_time(tiny_sync);
  done = true;
  members.clear();
  fmt::print(
      "a tiny sync of another network while {} members upload to one of {} changes: {:.2f} ms, {:.1f}x "
      "alone\n",
      uploaders, large_size, beside, beside / alone);

  std::vector<Bytes> bodies(uploaders, unplaceable_changes(large));
  const size_t before = peak_kib();
  {
    std::vector<std::jthread> senders;
    for (const Bytes& body : bodies) {
      senders.emplace_back([&] {
        if (shared->handle(agent::testing::post(large, proto::route::sync, body)).status != 200) std::abort();
      });
    }
  }
  const double read = static_cast<double>(uploaders * bodies.front().size()) / 1024;
  fmt::print("{} uploads of small changes that can never be taken in: the peak grew {:.2f}x what they read\n",
             uploaders, static_cast<double>(peak_kib() - before) / read);
  return {};
}

}  // namespace

int main() {
  ::setenv("KLV_LOG", "warn", 1);
  const fs::path state = fs::temp_directory_path() / fmt::format("klv-bench-{}", ::getpid());
  const Result<> measured = measure(state);
  fs::remove_all(state);
  if (!measured) fmt::print(stderr, "{}\n", measured.error());
  return measured ? 0 : 1;
}
