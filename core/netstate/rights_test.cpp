#include "core/netstate/testing/forks.h"

namespace klv::netstate::testing {
namespace {

const auto key = Story::key;

TEST(Rights, AChangeBeyondItsAuthorsRoleStaysAndIsIgnored) {
  Story story;
  story.add_member("ann");
  const std::pair<std::string_view, Operation> cases[] = {
      {"root", RevokeDevice{key("ann")}},
      {"admin", AddAdmin{key("friend")}},
      {"admin", RemoveAdmin{key("admin")}},
      {"admin", NodeUpdate{}},
      {"node", RemoveNode{key("node")}},
      {"node", SetName{"wiki", key("node")}},
      {"ann", Settings{}},
      {"ann", RevokeUser{story.user("laptop")}},
      {"ann", SetName{"wiki", key("laptop")}},
      {"ann", CreateInvite{.node = key("node")}},
      {"ann", CreateInvite{.node = key("node"), .user = story.user("laptop")}},
  };
  for (const auto& [author, operation] : cases) {
    const Hash change = story.sign(author, operation);
    EXPECT_TRUE(story.state().ignored.contains(change)) << author << ", operation " << operation.index();
  }
}

TEST(Rights, AKeyHasOneRole) {
  Story story;
  story.add_member("ann");
  EXPECT_FALSE(story.counts(story.sign("root", AddAdmin{key("ann")})));
  EXPECT_FALSE(story.counts(story.sign("root", AddAdmin{key("root")})));
  EXPECT_FALSE(story.counts(story.add_node("admin")));
  AddNode posing = story.node_named("second");
  posing.key = key("ann");
  EXPECT_FALSE(story.counts(story.sign("admin", posing)));
  EXPECT_TRUE(story.counts(story.set_name("ann", "wiki", "ann")))
      << "a refused role must not cost her the real one";
}

//  base ── root adds "second" as an admin
//      └── "admin" adds that key as a node, to block it
TEST(Rights, TheHigherRoleWinsAKey) {
  for_every_tie_break(
      Story(), [](Story& s) { s.sign("root", AddAdmin{key("second")}); },
      [](Story& s) { s.add_node("second"); },
      [](const Story& s) {
        EXPECT_EQ(s.role("second"), Role::admin);
        EXPECT_EQ(s.state().nodes.size(), 1u);
      });
}

//  eve lets ann in ── root removes eve
//                 └── eve revokes laptop, adds a node, and lets a friend in through it
TEST(Rights, ARemovedAdminGainsNothingByForkingAndKeepsWhatItDidBefore) {
  Story base;
  base.sign("root", AddAdmin{key("eve")});
  base.join(base.invite("eve"), "ann");
  for_every_tie_break(
      base, [](Story& s) { s.sign("root", RemoveAdmin{key("eve")}); },
      [](Story& s) {
        s.sign("eve", RevokeDevice{key("laptop")});
        s.add_node("rogue", "eve");
        s.join(s.invite("eve", {.node = key("rogue")}), "friend", "rogue");
        s.set_name("friend", "wiki", "friend");
      },
      [](const Story& s) {
        for (auto name : {"eve", "rogue", "friend"}) EXPECT_EQ(s.role(name), Role::none) << name;
        for (auto name : {"ann", "laptop"}) EXPECT_EQ(s.role(name), Role::member) << name;
        EXPECT_TRUE(s.state().names.empty());
        EXPECT_EQ(s.state().ignored.size(), 5u);
      });
}

//  base ── remove eve ── add eve again ── eve names "after"
//      └── eve names "between"
TEST(Rights, AddingAgainRevivesNothingThatWasVoid) {
  Story base;
  base.sign("root", AddAdmin{key("eve")});
  const Ticket old_invite = base.invite("eve");
  for_every_tie_break(
      base,
      [](Story& s) {
        s.sign("root", RemoveAdmin{key("eve")});
        s.sign("root", AddAdmin{key("eve")});
        s.set_name("eve", "after", "laptop");
      },
      [](Story& s) { s.set_name("eve", "between", "laptop"); },
      [&](const Story& s) {
        EXPECT_EQ(s.role("eve"), Role::admin);
        EXPECT_TRUE(s.state().names.contains("after"));
        EXPECT_FALSE(s.state().names.contains("between"));
        EXPECT_FALSE(s.state().invites.at(old_invite.id).is_active(Story::now));
      });
}

//  ann or eve invites the phone ── one of the removals
//                              └── the node, not having heard, lets the phone in
TEST(Rights, AJoinIsVoidBesideTheRemovalOfAnythingThatItRestsOn) {
  Story base;
  base.add_member("ann");
  base.sign("root", AddAdmin{key("eve")});
  const Ticket by_ann = base.invite("ann", {.user = base.user("ann")}), by_eve = base.invite("eve");
  const std::tuple<Ticket, std::string_view, Operation> cases[] = {
      {by_ann, "admin", RevokeInvite{by_ann.id}},      {by_ann, "admin", RevokeDevice{key("ann")}},
      {by_ann, "admin", RevokeUser{base.user("ann")}}, {by_ann, "admin", RemoveNode{key("node")}},
      {by_eve, "root", RemoveAdmin{key("eve")}},
  };
  for (const auto& [ticket, remover, removal] : cases) {
    SCOPED_TRACE(removal.index());
    for_every_tie_break(
        base, [&](Story& s) { s.sign(remover, removal); }, [&](Story& s) { s.join(ticket, "phone"); },
        [&](const Story& s) {
          EXPECT_EQ(s.role("phone"), Role::none);
          EXPECT_FALSE(s.state().invites.at(ticket.id).is_active(Story::now));
        });
  }
}

TEST(Rights, DevicesAndPeopleGoForGoodButANodeCanComeBack) {
  Story story;
  story.add_member("ann");
  const UserId ann = story.user("ann");
  story.join(story.invite("ann", {.user = ann}), "phone");

  story.sign("admin", RevokeDevice{key("ann")});
  EXPECT_EQ(story.role("phone"), Role::member);
  EXPECT_TRUE(story.state().users.contains(ann));
  EXPECT_FALSE(
      story.counts(story.sign("node", Join{Story::request(story.invite(), "ann"), Ipv4(10, 42, 4, 99)})));

  story.sign("admin", RemoveNode{key("node")});
  EXPECT_FALSE(story.counts(story.sign("node", NodeUpdate{})));
  EXPECT_EQ(story.role("phone"), Role::member);
  story.add_node("node");
  EXPECT_TRUE(story.counts(story.add_member("bob")));

  story.sign("admin", RevokeUser{ann});
  EXPECT_EQ(story.role("phone"), Role::none);
  EXPECT_FALSE(story.state().users.contains(ann));
  EXPECT_FALSE(story.counts({story.invite("admin", {.user = ann}).id.bytes}));
}

}  // namespace
}  // namespace klv::netstate::testing
