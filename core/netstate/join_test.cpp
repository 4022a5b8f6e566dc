#include "core/base/testing/results.h"
#include "core/netstate/addresses.h"
#include "core/netstate/testing/forks.h"

namespace klv::netstate::testing {
namespace {

using namespace klv::testing;

const auto key = Story::key;

TEST(Join, ANodeRefusesWithTheReason) {
  Story story;
  story.add_node("second");
  const Ticket fresh = story.invite(), used = story.invite(), revoked = story.invite();
  story.join(used, "ann");
  story.sign("admin", RevokeInvite{revoked.id});

  const auto refusal = [&](const JoinRequest& request, std::string_view node = "node",
                           UnixTime now = Story::now) {
    return error_of(story.state().check_join(request, key(node), now));
  };
  const JoinRequest good = Story::request(fresh, "bob");
  JoinRequest altered = good;
  altered.device.wg = Story::wg("the node's own");

  EXPECT_EQ(refusal(good, "second"), "this invite is for another server");
  EXPECT_EQ(refusal(good, "node", Story::now + 3600), "this invite has expired");
  EXPECT_EQ(refusal(Story::request(used, "bob")), "this invite has already been used");
  EXPECT_EQ(refusal(Story::request(revoked, "bob")), "this invite was revoked");
  EXPECT_EQ(refusal(Story::request({{}, fresh.secret}, "bob")), "this server does not know the invite (yet)");
  EXPECT_EQ(refusal(Story::request({fresh.id, used.secret}, "bob")), "the join request has a bad signature");
  EXPECT_EQ(refusal(altered), "the join request has a bad signature");
  EXPECT_EQ(refusal(Story::request(fresh, "ann")), "this device key is already known to the network");
  EXPECT_EQ(refusal(must(JoinRequest::make(fresh.id, fresh.secret, Story::secret("bob"), Story::wg("ann"),
                                           "bob", {}))),
            "this WireGuard key is already in the network");
}

TEST(Join, AHostileNodeCannotMakeOneUp) {
  Story story;
  story.add_node("second");
  const Ticket ticket = story.invite(), used = story.invite(),
               elsewhere = story.invite("admin", {.node = key("second")});
  story.join(used, "ann");
  const Ipv4 free(10, 42, 4, 50);
  const std::pair<Join, std::string_view> cases[] = {
      {{Story::request({ticket.id, Story::secret("guessed")}, "a"), free}, "without the secret"},
      {{Story::request(used, "b"), free}, "beyond the uses"},
      {{Story::request(elsewhere, "c"), free}, "on another node's invite"},
      {{Story::request(ticket, "d"), Ipv4(10, 42, 8, 1)}, "from another node's pool"},
      {{Story::request(ticket, "e"), Ipv4(10, 42, 4, 1)}, "at a taken address"},
  };
  for (const auto& [join, what] : cases) EXPECT_FALSE(story.counts(story.sign("node", join))) << what;

  JoinRequest swapped = Story::request(ticket, "f");
  swapped.device.key = key("node's friend");
  const Change forged = must(
      Change::sign(story.log.network(), story.log.heads(), Story::secret("node"), Join{swapped, free}, 1));
  EXPECT_EQ(story.log.insert_all({&forged, 1}).rejected, 1u);
}

TEST(Join, AKnownPersonKeepsRoleAndLimitsWhateverTheInviteAsks) {
  Story story;
  const GuestLimits limits{{key("node")}, {key("laptop")}};
  story.join(story.invite("admin", {.guest = limits}), "guest");
  story.join(story.invite("admin", {.user = story.user("guest")}), "guest's phone");
  story.join(story.invite("laptop", {.user = story.user("laptop"), .guest = limits}), "tablet");

  EXPECT_EQ(story.state().devices.at(key("guest's phone")).guest, limits);
  EXPECT_EQ(story.role("tablet"), Role::member);
  EXPECT_EQ(story.state().users.size(), 2u);
}

//  base ── ann joins ── an admin's change
//      └── a hostile node lets in a friend who claims ann's WireGuard key
TEST(Join, AForkCannotOustADeviceThatAnAdminHasSeen) {
  Story base;
  base.add_node("hostile");
  const Ticket ticket = base.invite("admin", {.node = key("hostile")});
  for_every_tie_break(
      base,
      [](Story& s) {
        s.add_member("ann");
        s.sign("admin", Settings{});
      },
      [&](Story& s) {
        const auto request =
            JoinRequest::make(ticket.id, ticket.secret, Story::secret("friend"), Story::wg("ann"), "", {});
        s.sign("hostile", Join{*request, Ipv4(10, 42, 8, 1)});
      },
      [](Story s) {
        s.sign("admin", Settings{});
        EXPECT_EQ(s.role("ann"), Role::member);
        EXPECT_EQ(s.role("friend"), Role::none);
      });
}

//  base ── "admin" adds east ──────┐
//      └── "admin 2" adds west ───┴── both at the next free address and pool
TEST(Addresses, OfTwoConcurrentClaimsEveryCopyIgnoresTheSameOne) {
  Story base;
  base.sign("root", AddAdmin{key("admin 2")});
  std::vector<std::string> standing;
  for_every_tie_break(
      base, [](Story& s) { s.add_node("east"); }, [](Story& s) { s.add_node("west", "admin 2"); },
      [&](Story s) {
        const bool east = s.role("east") == Role::node, west = s.role("west") == Role::node;
        ASSERT_NE(east, west);
        standing.push_back(east ? "east" : "west");
        EXPECT_TRUE(s.counts(s.add_node(east ? "west" : "east"))) << "the other can be added again";
      });
  for (size_t round = 0; round + 1 < standing.size(); round += 2)
    EXPECT_EQ(standing[round], standing[round + 1]) << "round " << round / 2;
}

//  base ── the pool moves to grow
//      └── ann joins from the old one
TEST(Pools, OnlyGrowAndKeepTheirAddresses) {
  Story base;
  const Ticket ticket = base.invite();
  const Subnet4 old_pool = *base.state().nodes.at(key("node")).pool,
                larger = *free_pool(base.state(), key("node"), 20);
  EXPECT_EQ(fmt::format("{} {}", old_pool, larger), "10.42.4.0/22 10.42.16.0/20");
  for_every_tie_break(
      base, [&](Story& s) { s.sign("admin", SetPool{key("node"), larger}); },
      [&](Story& s) { s.join(ticket, "ann"); },
      [&](Story s) {
        EXPECT_EQ(s.state().address_of(key("ann")), Ipv4(10, 42, 4, 1));
        EXPECT_FALSE(s.counts(s.sign("admin", SetPool{key("node"), old_pool})));
        s.add_member("bob");
        EXPECT_EQ(s.state().address_of(key("bob")), Ipv4(10, 42, 16, 1));
        EXPECT_EQ(s.node_named("second").pool, Subnet4::parse("10.42.8.0/22"));
      });
}

TEST(Pools, GiveAFormerAddressOnlyAsTheLast) {
  Story story;
  AddNode small = story.node_named("small");
  small.pool = free_pool(story.state(), small.key, 30);
  story.sign("admin", small);
  const Ticket ticket = story.invite("admin", {.node = small.key, .uses = 9});
  const auto admit = [&](std::string_view device) {
    story.join(ticket, device, "small");
    return story.state().address_of(key(device))->value - small.pool->network.value;
  };
  EXPECT_EQ(admit("a"), 1u);
  story.sign("admin", RevokeDevice{key("a")});
  EXPECT_EQ(admit("b"), 2u);
  EXPECT_EQ(admit("c"), 1u);
  EXPECT_FALSE(story.state().check_join(Story::request(ticket, "d"), small.key, Story::now));
}

}  // namespace
}  // namespace klv::netstate::testing
