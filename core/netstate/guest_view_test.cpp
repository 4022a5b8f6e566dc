#include "core/netstate/guest_view.h"

#include "core/base/testing/results.h"
#include "core/netstate/testing/story.h"

namespace klv::netstate::testing {
namespace {

using namespace klv::testing;
using ::testing::ElementsAre;
using ::testing::Key;
using ::testing::UnorderedElementsAre;

const auto key = Story::key;

/// A guest who came in through "node", may leave through "exit", and may reach "printer".
class GuestView : public ::testing::Test {
 protected:
  GuestView() {
    story.sign("root", AddAdmin{key("secret admin")});
    story.add_node("exit");
    story.add_node("secret node", "secret admin");
    story.add_member("printer");
    story.add_member("secret device");
    story.join(story.invite("admin", {.guest = limits}), "guest");
    story.sign("exit", NodeUpdate{{"moved.example:443"}});
    story.sign("admin", Settings{{"9.9.9.9"}});
    story.set_name("printer", "print", "printer", true);
    story.set_name("printer", "secret-unflagged", "printer", false);
    story.set_name("admin", "secret-unreachable", "secret device", true);
  }

  std::vector<Change> view() const { return story.log.changes_for(key("guest")); }
  State seen() const { return must(guest_state(view(), key("guest"))); }

  const GuestLimits limits{{key("exit")}, {key("printer")}};
  Story story;
};

TEST_F(GuestView, HoldsWhatTheGuestNeedsAndNothingOfAnybodyElse) {
  const State state = seen();
  EXPECT_THAT(state.nodes, ElementsAre(Key(key("exit"))));
  EXPECT_THAT(state.nodes.at(key("exit")).contact.endpoints, ElementsAre("moved.example:443"));
  EXPECT_THAT(state.devices, UnorderedElementsAre(Key(key("guest")), Key(key("printer"))));
  EXPECT_EQ(state.address_of(key("guest")), story.state().address_of(key("guest")));
  EXPECT_THAT(state.names, ElementsAre(Key("print")));
  EXPECT_THAT(state.settings.dns, ElementsAre("9.9.9.9"));

  std::string bytes;
  for (const Change& change : view()) bytes += text_of(change.to_bytes());
  EXPECT_TRUE(bytes.contains(text_of(key("printer"))));
  for (auto word : {"secret", "laptop", "Owner"}) EXPECT_FALSE(bytes.contains(word)) << word;
  for (auto name : {"secret admin", "secret node", "secret device", "laptop"}) {
    EXPECT_FALSE(bytes.contains(text_of(key(name))) || bytes.contains(text_of(Story::wg(name)))) << name;
  }
  EXPECT_THAT(story.log.changes_for(key("stranger")), ElementsAre());
}

TEST_F(GuestView, FollowsRemovals) {
  story.join(story.invite("admin", {.guest = GuestLimits()}), "roamer");
  story.sign("admin", RevokeDevice{key("printer")});
  story.sign("admin", RemoveNode{key("node")});
  EXPECT_THAT(seen().devices, ElementsAre(Key(key("guest"))));
  EXPECT_THAT(seen().names, ElementsAre());
  EXPECT_THAT(must(guest_state(story.log.changes_for(key("roamer")), key("roamer"))).nodes,
              UnorderedElementsAre(Key(key("exit")), Key(key("secret node"))));
}

TEST_F(GuestView, ProvesTheLimitsOfAFurtherDevice) {
  story.join(story.invite("admin", {.user = story.user("guest")}), "phone");
  const State state = must(guest_state(story.log.changes_for(key("phone")), key("phone")));
  EXPECT_EQ(state.devices.at(key("phone")).guest, limits);
}

TEST_F(GuestView, ANodeCannotAddToIt) {
  auto changes = view();
  for (const Operation& operation : std::vector<Operation>{AddAdmin{key("node")}, Settings{{"6.6.6.6"}},
                                                           SetName{"bank", key("printer"), {}, {}, true}}) {
    changes.push_back(must(Change::sign(story.log.network(), {Hash()}, Story::secret("node"), operation, 1)));
  }
  const State state = must(guest_state(changes, key("guest")));
  EXPECT_THAT(state.settings.dns, ElementsAre("9.9.9.9"));
  EXPECT_THAT(state.names, ElementsAre(Key("print")));

  Bytes forged = changes[1].to_bytes();
  forged.back() ^= 1;
  changes[1] = must(Change::from_bytes(forged));
  EXPECT_EQ(error_of(guest_state(changes, key("guest"))), "a change has a bad signature");
  EXPECT_FALSE(guest_state(view(), key("printer")));
}

/// A guest came in through "node" and may leave through "node" and "exit". Once "node" is removed it is never
/// told, and it answers with the guest's earlier view, less what "exit" added and signed:
///
///   held          genesis ── AddNode node ── AddNode exit ── invite ── join
///   "node" gives  genesis ── AddNode node ── (AddNode exit) ── invite ── join
///   "exit" gives  genesis ── AddNode node ── AddNode exit ── invite ── join ── RemoveNode node
///
/// Each view drops the other's server, so only the signed removal can tell them apart, and while "exit" is
/// silent nothing can.
TEST(ServedViews, AServerWhoseRemovalAnotherViewShowsLosesWhateverTheOrder) {
  Story story;
  story.add_node("exit");
  story.join(story.invite("admin", {.guest = GuestLimits{{key("node"), key("exit")}, {}}}), "guest");
  std::vector<Change> stale = story.log.changes_for(key("guest"));
  const State held = must(guest_state(stale, key("guest")));
  std::erase_if(stale, [](const Change& change) {
    return change.author() == key("exit") ||
           (change.as<AddNode>() && change.as<AddNode>()->key == key("exit"));
  });
  story.sign("admin", RemoveNode{key("node")});

  const State old_view = must(guest_state(stale, key("guest")));
  const State new_view = must(guest_state(story.log.changes_for(key("guest")), key("guest")));
  EXPECT_THAT(old_view.nodes, ElementsAre(Key(key("node"))));
  EXPECT_THAT(new_view.nodes, ElementsAre(Key(key("exit"))));
  const auto chosen = [&](std::vector<ServedView> views) { return chosen_view(views, held); };
  EXPECT_EQ(chosen({{key("node"), &old_view}, {key("exit"), &new_view}}), 1);
  EXPECT_EQ(chosen({{key("exit"), &new_view}, {key("node"), &old_view}}), 0);
  EXPECT_EQ(chosen({{key("node"), &old_view}}), std::nullopt);
  EXPECT_EQ(passed_over(old_view, std::vector<ServedView>{{key("node"), &old_view}}, held), key("exit"));
}

/// "exit" is removed while it is down, and "node" answers alone. Its view shows the removal, since an
/// honest view shows that of every former exit, and the guest follows it; an exit added again stays:
///
///   held          genesis ── AddNode node ── AddNode exit ── AddNode back ── invite ── join
///   "node" gives  genesis ── AddNode node ── invite ── join ── RemoveNode exit ── AddNode back
TEST(ServedViews, AViewThatShowsASilentServersRemovalIsTaken) {
  Story story;
  story.add_node("exit");
  story.add_node("back");
  story.join(story.invite("admin", {.guest = GuestLimits()}), "guest");
  const State held = must(guest_state(story.log.changes_for(key("guest")), key("guest")));
  story.sign("admin", RemoveNode{key("exit")});
  story.sign("admin", RemoveNode{key("back")});
  story.add_node("back");

  const State answer = must(guest_state(story.log.changes_for(key("guest")), key("guest")));
  EXPECT_THAT(answer.nodes, UnorderedElementsAre(Key(key("node")), Key(key("back"))));
  EXPECT_EQ(chosen_view(std::vector<ServedView>{{key("node"), &answer}}, held), 0);
}

TEST(ServedViews, OtherwiseTakesTheViewThatTheFewestDroppedAndTheFirstAmongEquals) {
  Story story;
  story.add_node("exit");
  story.add_node("third");
  story.join(story.invite("admin", {.guest = GuestLimits()}), "guest");
  const State all = must(guest_state(story.log.changes_for(key("guest")), key("guest")));
  State without_exit = all, without_node = all;
  without_exit.nodes.erase(key("exit"));
  without_node.nodes.erase(key("node"));

  const auto chosen = [&](std::vector<ServedView> views) { return chosen_view(views, all); };
  EXPECT_EQ(chosen({{key("node"), &without_exit}, {key("exit"), &without_node}}), 0);
  EXPECT_EQ(chosen({{key("exit"), &without_node}, {key("node"), &without_exit}}), 0);
  EXPECT_EQ(chosen({{key("node"), &all}, {key("exit"), &without_node}, {key("third"), &all}}), 1);
}

}  // namespace
}  // namespace klv::netstate::testing
