#include "core/base/testing/results.h"
#include "core/proto/changes.h"
#include "core/proto/node_record.h"
#include "core/proto/paths.h"
#include "node/agent/testing/networks.h"

namespace klv::agent::testing {
namespace {

using klv::testing::error_of;
using klv::testing::must;
using netstate::GuestLimits;
using ::testing::ElementsAre;
using ::testing::StartsWith;
namespace route = proto::route;

constexpr UnixTime now = Story::now;

Bytes id_of(const Story& story) { return copy_of(story.log.network()); }

class NodeCoreTest : public ::testing::Test {
 protected:
  Answer handle(const Request& request) { return node.handle(request, now); }
  std::string ask(const Request& request) { return outcome(handle(request).response); }
  const netstate::Log& stored() { return node.nets.at(home.log.network()).core.log(); }

  std::string share(const proto::ShareGrant& offered) {
    return ask(operator_call(home, route::share, now, offered.to_bytes()));
  }

  Story home;
  NodeCore node = node_serving(home);
};

TEST_F(NodeCoreTest, AProberSeesOnlyTheImitationServer) {
  for (const Request& request :
       {post("/", {}), post(home, "", {}), post(home, "sync/", {}), post(home, "joins", {}),
        post(network("Other", 7), "sync", {}), adoption(home.log)}) {
    const Response response = handle(request).response;
    EXPECT_THAT(std::string(text_of(response.to_bytes())), StartsWith("HTTP/1.1 404 Not Found\r\nServer: "));
  }
  EXPECT_EQ(ask({"GET", "/"}), "404");
  EXPECT_EQ(ask({"GET", post(home, "anything", {}).path}), "405 POST only");
}

TEST_F(NodeCoreTest, AnInviteAdmitsOneDeviceAndAnswersWithItsView) {
  const auto ticket = home.invite();
  EXPECT_THAT(handle(sync(home, "admin", now)).effects.persist, ElementsAre(home.log.network()));
  EXPECT_TRUE(handle(sync(home, "admin", now)).effects.empty());

  const Answer joined = handle(post(home, route::join, Story::request(ticket, "ann").to_bytes()));
  EXPECT_THAT(joined.effects.persist, ElementsAre(home.log.network()));
  home.log.insert_all(must(proto::decode_changes(joined.response.body)));
  EXPECT_EQ(home.role("ann"), netstate::Role::member);

  EXPECT_THAT(ask(post(home, route::join, Story::request(ticket, "bob").to_bytes())), StartsWith("403 "));
  EXPECT_THAT(ask(post(home, route::join, {1, 2})), StartsWith("400 "));
  EXPECT_EQ(stored().heads(), home.log.heads());
}

TEST_F(NodeCoreTest, AGuestGetsItsViewAndAMemberWhatItLacks) {
  const auto before = home.log.heads();
  home.add_member("ann");
  home.join(home.invite("admin", {.guest = GuestLimits()}), "guest");
  handle(sync(home, "admin", now));

  const Response member = handle(sync(home, "ann", now, before)).response;
  EXPECT_EQ(member.body, proto::encode_changes(home.log.missing(before)));
  EXPECT_EQ(proto::http::header(member.headers, "x-klv-heads"), proto::heads_header(home.log.heads()));

  const auto view = home.log.changes_for(Story::key("guest"));
  ASSERT_LT(view.size(), home.log.size());
  EXPECT_EQ(handle(sync(home, "guest", now, {view.back().hash()})).response.body,
            proto::encode_changes(std::span(view).first(view.size() - 1)));
}

TEST_F(NodeCoreTest, AStrangersUploadIsNotLookedAtButOneThatRevokesItsSenderIsKept) {
  const size_t size = stored().size();
  home.sign("admin", netstate::RevokeDevice{Story::key("laptop")});
  EXPECT_EQ(ask(sync(home, "stranger", now)), "403 unknown or revoked key");
  EXPECT_EQ(ask(sync(home, "admin", now + 301)), "403 clock skew: request time outside 5 minutes");
  EXPECT_EQ(stored().size(), size);

  const Answer answer = handle(sync(home, "laptop", now));
  EXPECT_EQ(outcome(answer.response), "403 unknown or revoked key");
  EXPECT_THAT(answer.effects.persist, ElementsAre(home.log.network()));
}

TEST_F(NodeCoreTest, OnlyWhatARequestProvesBeforeItsBodyEarnsRoomForALargeOne) {
  using enum BodyRoom::Kind;
  home.add_member("ann");
  home.join(home.invite("admin", {.guest = GuestLimits()}), "guest");
  handle(sync(home, "admin", now));
  node.shares["open"] = {Story::key("admin"), now + 60, 1};
  node.shares["spent"] = {Story::key("admin"), now + 60, 0};
  const std::pair<std::string, BodyRoom::Kind> paths[] = {
      {post(home, route::sync, {}).path, upload}, {post(home, route::join, {}).path, small},
      {post(home, route::share, {}).path, small}, {"/_klv/share/open/adopt", adoption},
      {"/_klv/share/spent/adopt", small},         {post(network("Other", 7), route::sync, {}).path, none},
  };
  for (const auto& [path, kind] : paths) EXPECT_EQ(node.body_room(path, now).kind, kind) << path;

  const auto refusal = [&](std::string_view who, UnixTime when = now) {
    const auto head = proto::Credentials::sign(home.log.network(), Story::secret(who), when, {});
    const auto refused = node.refuses_upload(home.log.network(), head, now);
    return refused ? outcome(*refused) : "may upload";
  };
  EXPECT_EQ(refusal("ann"), "may upload");
  EXPECT_EQ(refusal("node"), "may upload");
  EXPECT_EQ(refusal("guest"), "413 a guest uploads no changes");
  EXPECT_EQ(refusal("stranger"), "403 unknown or revoked key");
  EXPECT_EQ(refusal("ann", now - 301), "403 clock skew: request time outside 5 minutes");
}

TEST_F(NodeCoreTest, TheNodeCorrectsItsOwnRecordOnceAndClearsNothing) {
  Core core({Story::secret("node"), {.country = "DE"}}, home.log);
  EXPECT_EQ(core.own_record()->contact,
            (netstate::NodeUpdate{.endpoints = {"node.example:443"}, .country = "DE"}));

  home.add_member("ann");
  EXPECT_TRUE(must(core.merge(home.log)));
  EXPECT_FALSE(must(core.merge(home.log)));
  EXPECT_EQ(core.log().size(), home.log.size() + 1);
  EXPECT_EQ(error_of(core.merge(network("Other", 7).log)), "log is for another network");

  EXPECT_EQ(Core({Story::secret("unlisted"), {.country = "DE"}}, home.log).log().size(), home.log.size());
}

TEST_F(NodeCoreTest, OnlyAnOperatorSharesAndOnlyThisServer) {
  EXPECT_EQ(ask(operator_call(home, route::networks, now, {}, "laptop")),
            "403 not an operator of this server");
  EXPECT_EQ(ask(post(home, route::networks, operator_call(network("Other", 7), route::networks, now).body)),
            "403 bad signature");

  const auto grant_by = [](std::string_view signer, std::string_view server) {
    return proto::ShareGrant::sign(Story::secret(signer), Story::key(server), {}, now + 1, 1);
  };
  proto::ShareGrant forged = grant(now);
  ++forged.uses;
  EXPECT_EQ(share(grant_by("admin", "other")), "403 share is for another server");
  EXPECT_EQ(share(grant_by("laptop", "node")), "403 share must be signed by the requesting operator");
  EXPECT_EQ(share(forged), "403 bad share signature");
  EXPECT_EQ(share(grant(now - 60)), "403 share expired or has no uses");
  EXPECT_EQ(share(grant(now, 0)), "403 share expired or has no uses");
  EXPECT_TRUE(node.shares.empty());

  const proto::ShareId id = grant(now).id;
  for (const Bytes& payload : {copy_of(id), copy_of(bytes_of(id.to_text()))}) {
    EXPECT_EQ(share(grant(now)), "200");
    EXPECT_TRUE(handle(operator_call(home, route::share_revoke, now, payload)).effects.shares_changed);
    EXPECT_EQ(ask(operator_call(home, route::share_revoke, now, payload)), "404 no such share");
  }

  const Bytes record = handle(operator_call(home, route::node_record, now)).response.body;
  EXPECT_EQ(must(proto::NodeRecord::from_signed(record, Story::key("node"))).wg_key, Story::wg("node"));
}

TEST_F(NodeCoreTest, ARefusedAdoptionLeavesTheShareWhole) {
  const auto changed = [](auto change) {
    Story story = network("Club", 7);
    change(story);
    return story.log;
  };
  share(grant(now));
  const netstate::Log club = network("Club", 7).log;
  EXPECT_EQ(ask(adoption(club, must(proto::ShareSecret::from_bytes(Story::key("x"))))),
            "403 wrong share secret");
  EXPECT_EQ(outcome(node.handle(adoption(club), now + 60).response), "403 share expired or used up");

  const std::pair<netstate::Log, std::string> cases[] = {
      {home.log, "this server already serves that network"},
      {netstate::Log(NetworkId()), "log has no genesis"},
      {changed([](Story& s) { s.sign("admin", netstate::RemoveNode{Story::key("node")}); }),
       "log does not add this server"},
      {changed([](Story& s) { s.sign("admin", netstate::Settings()); }), "settings missing"},
      {network("Twin", 42).log, "subnet clashes with another network on this server"},
  };
  for (const auto& [log, reason] : cases) EXPECT_EQ(ask(adoption(log)), "409 " + reason);
  node.wg_key = Story::wg("other");
  EXPECT_EQ(ask(adoption(club)), "409 log adds this server with another WireGuard key");

  EXPECT_EQ(node.nets.size(), 1);
  EXPECT_EQ(node.shares.begin()->second.uses, 1);
}

TEST_F(NodeCoreTest, ANetworkIsAdoptedLeftAndAdoptedAgain) {
  node.identity.self_info.country = "DE";
  Story club = network("<Club>", 7);
  share(grant(now, 2));

  club.log.insert_all(must(proto::decode_changes(handle(adoption(club.log)).response.body)));
  EXPECT_EQ(club.state().nodes.at(Story::key("node")).contact.country, "DE");

  const Answer left = handle(operator_call(club, route::unshare, now, id_of(club)));
  EXPECT_EQ(left.effects.removed.at(club.log.network())->to_string(), "10.7.0.1/16");
  EXPECT_EQ(ask({"GET", sync(club, "admin", now).path}), "410 server left this network");
  EXPECT_EQ(ask(operator_call(home, route::unshare, now, id_of(club))), "404 not serving that network");

  EXPECT_TRUE(handle(adoption(club.log)).effects.left_changed);
  EXPECT_EQ(ask(adoption(network("Third", 8).log)), "404");

  handle(operator_call(home, route::unshare, now, id_of(home)));
  EXPECT_EQ(text_of(handle(operator_call(club, route::networks, now)).response.body),
            fmt::format(R"([{{"network_id":"{}","name":"\u003cClub\u003e","devices":0,"nodes":1,)"
                        R"("since":1700000000,"shared":true}}])",
                        club.log.network().to_hex()));
}

TEST_F(NodeCoreTest, TheNodesOwnNetworksComeBeforeAdoptedOnes) {
  node.serve(Core(node.identity, network("Adopted long ago", 7).log), {.since = 1, .adopted = true});
  node.serve(Core(node.identity, network("Own and older", 99).log), {.since = 2});
  std::vector<std::string> subnets;
  for (const Desired& wanted : node.desired()) subnets.push_back(wanted.subnet.to_string());
  EXPECT_THAT(subnets, ElementsAre("10.99.0.0/16", "10.42.0.0/16", "10.7.0.0/16"));
}

TEST_F(NodeCoreTest, AGuestIsAPeerOnlyOnItsExits) {
  home.add_node("second");
  const GuestLimits limits{.exits = {Story::key("node")}, .reach = {Story::key("laptop")}};
  home.join(home.invite("admin", {.guest = limits}), "guest");
  const auto address = [&](std::string_view name) { return *home.state().address_of(Story::key(name)); };

  const Desired here = desired(home.state(), Story::key("node"));
  EXPECT_EQ(here.peers,
            (Peers{{Story::wg("laptop"), address("laptop")}, {Story::wg("guest"), address("guest")}}));
  EXPECT_EQ(here.guests.at(address("guest")), (std::set{address("laptop"), address("node")}));

  const Desired there = desired(home.state(), Story::key("second"));
  EXPECT_EQ(there.peers, (Peers{{Story::wg("laptop"), address("laptop")}}));
  EXPECT_TRUE(there.guests.empty());
  EXPECT_TRUE(desired(home.state(), Story::key("unlisted")).peers.empty());
}

}  // namespace
}  // namespace klv::agent::testing
