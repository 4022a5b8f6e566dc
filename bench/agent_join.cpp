// A join on a node that has 1,000 devices, from the request to the answer, against writing its log to disk.

#include "core/netstate/addresses.h"
#include "core/proto/paths.h"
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

Story large_network() {
  Story story;
  const Subnet4 pool = *free_pool(story.state(), Story::key("node"), 20);
  story.sign("admin", SetPool{Story::key("node"), pool});
  for (uint32_t i = 1; i <= 1000; ++i) {
    const JoinRequest request = Story::request(story.invite(), fmt::format("device-{}", i));
    story.sign("node", Join{request, Ipv4(pool.network.value + i)});
  }
  return story;
}

Result<> measure(const fs::path& state) {
  Story story = large_network();
  const SecretKey secret = Story::secret("invite");
  const Hash invite =
      story.sign("admin", CreateInvite{secret.public_key(), Story::key("node"), unix_now() + 600, 100});
  const Bytes file = story.log.to_bytes();
  KLV_TRY(import_log(state, file));
  KLV_TRY(write_atomic(node_key_file(state), Story::secret("node").seed()));
  agent::testing::FakeMachine machine;
  const auto shared = KLV_TRY(Shared::load({state}, machine));

  int joined = 0;
  const double join = median_time([&] {
    const auto request = Story::request({{invite.bytes}, secret}, fmt::format("newcomer-{}", joined++));
    if (shared->handle(agent::testing::post(story, proto::route::join, request.to_bytes())).status != 200)
      std::abort();
  });
  const double write = median_time([&] { write_atomic(state / "peer", file).value(); });
  fmt::print("a join among 1,000 devices: {:.1f} ms, {:.1f}x writing the log's {} kB\n", join, join / write,
             file.size() / 1000);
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
