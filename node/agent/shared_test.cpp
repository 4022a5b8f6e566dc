#include "node/agent/shared.h"

#include <thread>

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"
#include "core/proto/paths.h"
#include "node/agent/gossip.h"
#include "node/agent/testing/fake_machine.h"
#include "node/agent/testing/networks.h"

namespace klv::agent::testing {
namespace {

using klv::testing::error_of;
using klv::testing::must;
using ::testing::Contains;
using ::testing::StartsWith;
namespace route = proto::route;

constexpr std::chrono::seconds no_wait{0};

/// An agent on real files, without its threads.
class Agent {
 public:
  explicit Agent(const Story& story, std::string_view name = "node") {
    must(write_atomic(node_key_file(state()), Story::secret(name).seed()));
    must(add_operator(state(), Story::key("admin").to_base64()));
    must(import_log(state(), story.log.to_bytes()));
    restart();
  }

  void restart() { shared = must(Shared::load({state(), folder_ / "etc", "wg0"}, machine)); }
  std::string ask(const Request& request) { return outcome(shared->handle(request)); }

  const fs::path& state() const { return folder_.path(); }
  fs::path dir(const Story& story) const { return net_dir(state(), story.log.network()); }
  bool has_saved(const Story& story) const {
    return must(read_log(dir(story)))->heads() == story.log.heads();
  }

  FakeMachine machine;
  std::unique_ptr<Shared> shared;

 private:
  klv::testing::TempFolder folder_;
};

/// While it lives, no file can take that name.
class Obstacle {
 public:
  explicit Obstacle(fs::path file) : file_(std::move(file)) {
    fs::remove(file_);
    fs::create_directories(file_);
  }
  ~Obstacle() { fs::remove(file_); }

 private:
  fs::path file_;
};

class SharedTest : public ::testing::Test {
 protected:
  Request unshare(const Story& story) const {
    return operator_call(home, route::unshare, now, copy_of(story.log.network()));
  }
  Request share(uint32_t uses) const {
    return operator_call(home, route::share, now, grant(now + 200, uses).to_bytes());
  }

  const UnixTime now = unix_now();
  const std::string not_saved = "500 the server could not save its state";
  Story home;
  Agent agent{home};
};

TEST_F(SharedTest, AChangeThatCannotBeSavedIsTakenBackWithoutHoldingUpOtherNetworks) {
  const SecretKey secret = Story::secret("invite");
  const Hash invite =
      home.sign("admin", netstate::CreateInvite{secret.public_key(), Story::key("node"), now + 600, 1});
  const Request join = post(home, route::join, Story::request({{invite.bytes}, secret}, "ann").to_bytes());
  const Story club = network("Club", 7), third = network("Third", 8);
  must(import_log(agent.state(), third.log.to_bytes()));
  agent.shared->watch_files();
  EXPECT_EQ(agent.ask(sync(home, "admin", now)), "200");
  agent.ask(share(1));
  const Hash named = home.set_name("admin", "wiki", "laptop");
  const auto holds = [&](const Hash& change) {
    return agent.shared->read(
        [&](const NodeCore& node) { return node.nets.at(home.log.network()).core.log().contains(change); });
  };
  {
    const Obstacle ours(agent.dir(home) / "log.bin"), theirs(agent.dir(club) / "log.bin");
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(agent.ask(join), not_saved);
      EXPECT_EQ(agent.ask(sync(home, "admin", now)), not_saved);
      EXPECT_EQ(agent.ask(adoption(club.log)), not_saved);
    }
    EXPECT_FALSE(holds(named));
    EXPECT_EQ(agent.ask(sync(third, "admin", now)), "200");
    EXPECT_EQ(agent.ask(operator_call(home, route::networks, now)), "200");
    agent.shared->watch_files();
  }
  EXPECT_EQ(agent.ask(join), "200");
  EXPECT_EQ(agent.ask(sync(home, "admin", now)), "200");
  EXPECT_TRUE(must(read_log(agent.dir(home)))->contains(named));
  EXPECT_EQ(agent.ask(adoption(club.log)), "200");
  EXPECT_TRUE(agent.has_saved(club));
}

TEST_F(SharedTest, OverlappingRequestsKeepExactlyWhatTheyAnswerWhileTheDiskFails) {
  const SecretKey secret = Story::secret("invite");
  const Hash invite =
      home.sign("admin", netstate::CreateInvite{secret.public_key(), Story::key("node"), now + 600, 16});
  EXPECT_EQ(agent.ask(sync(home, "admin", now)), "200");
  std::vector<std::string> devices;
  std::vector<Request> requests;
  std::vector<Hash> names;
  for (int number = 0; number < 12; ++number) {
    devices.push_back(fmt::format("phone-{}", number));
    requests.push_back(
        post(home, route::join, Story::request({{invite.bytes}, secret}, devices.back()).to_bytes()));
  }
  for (int number = 0; number < 4; ++number) {
    Story edited = home;
    names.push_back(edited.set_name("admin", fmt::format("site-{}", number), "laptop"));
    requests.push_back(sync(edited, "admin", now));
  }

  // The log's place is taken by a folder, which goes once a few answers have come: some of the requests
  // fail to save, and those that overlap them do not.
  const fs::path log_file = agent.dir(home) / "log.bin";
  fs::remove(log_file);
  fs::create_directory(log_file);
  std::atomic<int> answered = 0;
  std::vector<std::string> outcomes(requests.size());
  {
    std::vector<std::jthread> clients;
    for (size_t index = 0; index < requests.size(); ++index) {
      clients.emplace_back([&, index] {
        outcomes[index] = agent.ask(requests[index]);
        if (++answered == 3) fs::remove(log_file);
      });
    }
  }
  EXPECT_THAT(outcomes, Contains(not_saved));
  EXPECT_THAT(outcomes, Contains("200"));

  const netstate::Log saved = *must(read_log(agent.dir(home)));
  const auto held = agent.shared->read(
      [&](const NodeCore& node) { return node.nets.at(home.log.network()).core.log().missing({}); });
  EXPECT_EQ(saved.size(), held.size());
  const auto state = saved.state();
  for (size_t index = 0; index < devices.size(); ++index) {
    SCOPED_TRACE(devices[index]);
    ASSERT_THAT(outcomes[index], ::testing::AnyOf("200", not_saved));
    EXPECT_EQ(state->devices.contains(Story::key(devices[index])), outcomes[index] == "200");
  }
  for (size_t index = 0; index < names.size(); ++index) {
    EXPECT_EQ(saved.contains(names[index]), outcomes[devices.size() + index] == "200");
  }

  // Each refused join can be made again, and each kept one gets its view again.
  for (const Request& join : std::span(requests).first(devices.size())) EXPECT_EQ(agent.ask(join), "200");
  EXPECT_EQ(must(read_log(agent.dir(home)))->state()->devices.size(), devices.size() + 1);
}

TEST_F(SharedTest, AJoinWhoseAnswerWasLostIsAnsweredAgainWithoutSpendingTheLink) {
  const SecretKey secret = Story::secret("invite");
  const Hash invite =
      home.sign("admin", netstate::CreateInvite{secret.public_key(), Story::key("node"), now + 600, 1});
  EXPECT_EQ(agent.ask(sync(home, "admin", now)), "200");
  const Request join = post(home, route::join, Story::request({{invite.bytes}, secret}, "ann").to_bytes());
  const Response first = agent.shared->handle(join);
  ASSERT_EQ(first.status, 200);
  agent.restart();
  const Response again = agent.shared->handle(join);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, first.body);

  // The same link with another device's key is spent, and a key that is not the device's gets nothing.
  EXPECT_EQ(agent.ask(post(home, route::join, Story::request({{invite.bytes}, secret}, "bob").to_bytes())),
            "403 this invite has already been used");
  netstate::JoinRequest forged = Story::request({{invite.bytes}, secret}, "ann");
  forged.device_signature.bytes[0] ^= 1;
  EXPECT_EQ(agent.ask(post(home, route::join, forged.to_bytes())),
            "403 the join request has a bad signature");
}

TEST_F(SharedTest, ASaveKeepsWhatAnotherProgramWrote) {
  Story fork = home;
  fork.add_member("ann");
  must(import_log(agent.state(), fork.log.to_bytes()));
  home.add_member("bob");
  EXPECT_EQ(agent.ask(sync(home, "admin", now)), "200");
  EXPECT_TRUE(agent.has_saved(home.merge(fork)));
}

TEST_F(SharedTest, TheWatcherTakesInWhatOthersWroteAndNothingElse) {
  agent.shared->watch_files();
  EXPECT_FALSE(agent.shared->gossip_wake.wait_for(no_wait, {}));

  const Story club = network("Club", 7), misplaced = network("Misplaced", 8), damaged = network("Damaged", 9);
  home.add_member("ann");
  for (const Story& story : {home, club, misplaced, damaged})
    must(import_log(agent.state(), story.log.to_bytes()));
  must(write_log(agent.dir(misplaced), club.log.to_bytes()));
  must(write_log(agent.dir(damaged), Bytes(9)));
  fs::remove(agent.state() / "operators");
  agent.shared->watch_files();

  EXPECT_TRUE(agent.shared->gossip_wake.wait_for(no_wait, {}));
  EXPECT_EQ(agent.ask(sync(home, "ann", now)), "200");
  EXPECT_EQ(agent.ask(sync(club, "admin", now)), "200");
  EXPECT_EQ(agent.ask(sync(misplaced, "admin", now)), "404");
  EXPECT_EQ(agent.ask(sync(damaged, "admin", now)), "404");
  EXPECT_EQ(agent.ask(share(1)), "403 not an operator of this server");

  // A damaged log stops its own network alone, also at a start.
  agent.restart();
  EXPECT_EQ(agent.ask(sync(home, "ann", now)), "200");
  EXPECT_EQ(agent.ask(sync(club, "admin", now)), "200");
  EXPECT_EQ(agent.ask(sync(damaged, "admin", now)), "404");
}

TEST_F(SharedTest, LeavingAndComingBackBothOutlastARestart) {
  const Story club = network("Club", 7);
  agent.ask(share(2));
  EXPECT_EQ(agent.ask(adoption(club.log)), "200");
  agent.machine.addresses = "inet 10.7.0.1/16";
  {
    const Obstacle obstacle(agent.state() / "left");
    EXPECT_EQ(agent.ask(unshare(club)), not_saved);
  }
  EXPECT_THAT(agent.machine.commands, Contains("ip addr del 10.7.0.1/16 dev wg0"));
  EXPECT_FALSE(fs::exists(agent.dir(club)));
  agent.shared->watch_files();
  agent.restart();
  EXPECT_EQ(agent.ask(sync(club, "admin", now)), "410 server left this network");

  EXPECT_EQ(agent.ask(adoption(club.log)), "200");
  agent.restart();
  EXPECT_EQ(agent.ask(sync(club, "admin", now)), "200");
  EXPECT_TRUE(read_meta(agent.dir(club)).adopted);
}

TEST_F(SharedTest, AShareThatManyRaceForIsSpentExactly) {
  agent.ask(share(6));
  std::vector<Request> requests;
  for (uint8_t number = 1; number <= 8; ++number) requests.push_back(adoption(network("Club", number).log));
  std::atomic<int> adopted = 0;
  {
    std::vector<std::jthread> admins;
    for (const Request& request : requests)
      admins.emplace_back([&] { adopted += agent.ask(request) == "200"; });
    admins.emplace_back([&] { agent.shared->watch_files(); });
  }
  EXPECT_EQ(adopted, 6);
  EXPECT_TRUE(read_shares(agent.state()).empty());
  EXPECT_EQ(list_net_dirs(agent.state()).size(), 7);
}

class Gossip : public ::testing::Test {
 protected:
  static Story with_more_nodes() {
    Story story;
    netstate::AddNode second = story.node_named("second");
    second.contact.tls_pin = Hash();
    story.sign("admin", second);
    story.add_node("without a pin");
    return story;
  }

  /// Returns how many requests it made, of which the first `working` get through.
  int run_round(int working = 2) {
    int requests = 0;
    gossip::run_round(*ours.shared, [&](const gossip::Peer& peer, std::string_view path, ByteView body) {
      EXPECT_EQ(peer.server.endpoint.to_string(), "second.example:443");
      if (++requests > working) return Response::text(503, "gone");
      return theirs.shared->handle(post(std::string(path), copy_of(body)));
    });
    return requests;
  }

  Story here = with_more_nodes();
  Story there = here;
  Agent ours{here};
  Agent theirs{there, "second"};
};

TEST_F(Gossip, WhatWasPulledIsSavedAndEnforcedEvenIfThePushFails) {
  here.add_member("ann");
  there.sign("admin", netstate::RevokeDevice{Story::key("laptop")});
  ours.ask(sync(here, "admin", unix_now()));
  theirs.ask(sync(there, "admin", unix_now()));
  ours.shared->enforce_wake.wait_for(no_wait, {});
  here.merge(there);

  EXPECT_EQ(run_round(1), 2);
  EXPECT_TRUE(ours.has_saved(here));
  EXPECT_TRUE(ours.shared->enforce_wake.wait_for(no_wait, {}));

  EXPECT_EQ(run_round(), 2);
  EXPECT_TRUE(theirs.has_saved(here));
  EXPECT_EQ(run_round(), 1);
  EXPECT_FALSE(ours.shared->enforce_wake.wait_for(no_wait, {}));
}

TEST_F(Gossip, TellsANodeThatWasRemovedDuringTheRoundNothing) {
  here.add_member("ann");
  ours.ask(sync(here, "admin", unix_now()));
  here.sign("admin", netstate::RemoveNode{Story::key("second")});

  int requests = 0;
  gossip::run_round(*ours.shared, [&](const gossip::Peer&, std::string_view path, ByteView body) {
    if (++requests == 1) EXPECT_EQ(ours.ask(sync(here, "admin", unix_now())), "200");
    return theirs.shared->handle(post(std::string(path), copy_of(body)));
  });
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(theirs.has_saved(there));
}

TEST_F(Gossip, PassesNothingOnThatARestartWouldForget) {
  here.add_member("ann");
  {
    const Obstacle obstacle(ours.dir(here) / "log.bin");
    EXPECT_EQ(ours.ask(sync(here, "admin", unix_now())), "500 the server could not save its state");
    run_round();
    EXPECT_TRUE(theirs.has_saved(there));
  }
  EXPECT_EQ(ours.ask(sync(here, "admin", unix_now())), "200");
  run_round();
  EXPECT_TRUE(theirs.has_saved(here));
}

}  // namespace
}  // namespace klv::agent::testing
