/*
 * Plays out who ends up with the name "wiki" when an admin and two members set it, in turn or in
 * forks. The outcome is read from the replayed state and not from the name book, so the replay's
 * part in it is covered too.
 */
#include "core/base/lookup.h"
#include "core/netstate/testing/forks.h"

namespace klv::netstate::testing {
namespace {

Story with_ann_and_eve() {
  Story story;
  story.add_member("ann");
  story.add_member("eve");
  return story;
}

std::string holder(const Story& story) {
  const Name* name = lookup(story.state().names, "wiki");
  return name ? story.state().devices.at(name->entry.target).name : "nobody";
}

void claim(Story& story, std::string_view device) { story.set_name(device, "wiki", device); }

TEST(Names, StayWithTheirHolderUntilItLetsGoOrLeaves) {
  Story story = with_ann_and_eve();
  claim(story, "ann");
  claim(story, "eve");
  // Eve holds nothing, so neither her claim nor her removal moves the name.
  story.sign("eve", RemoveName{"wiki"});
  EXPECT_EQ(holder(story), "ann");

  story.sign("ann", RemoveName{"wiki"});
  EXPECT_EQ(holder(story), "nobody") << "a refused claim must not come to life later";
  claim(story, "eve");
  EXPECT_EQ(holder(story), "eve");

  story.sign("admin", RevokeDevice{Story::key("eve")});
  EXPECT_EQ(holder(story), "nobody");
  claim(story, "ann");
  EXPECT_EQ(holder(story), "ann");
}

//  base ── an admin gives it to ann ── ann changes her ports
//      └── eve claims it ── and again
TEST(Names, AnAdminsClaimBeatsAMembersConcurrentOnes) {
  for_every_tie_break(
      with_ann_and_eve(),
      [](Story& s) {
        s.set_name("admin", "wiki", "ann");
        claim(s, "ann");
      },
      [](Story& s) {
        // Two claims make this branch as long as the admin's, so depth alone does not settle which
        // goes first.
        claim(s, "eve");
        claim(s, "eve");
      },
      [](const Story& s) { EXPECT_EQ(holder(s), "ann"); });
}

//  base ── ann claims it ──┬── eve claims it again ── an admin decides
//      └── eve claims it ──┘
TEST(Names, TwoMembersConcurrentClaimsCancelAndLeaveItToAnAdmin) {
  for_every_tie_break(
      with_ann_and_eve(), [](Story& s) { claim(s, "ann"); }, [](Story& s) { claim(s, "eve"); },
      [](Story s) {
        // Both are ignored: the second to be replayed is refused, and the first loses the place it
        // had already won.
        EXPECT_EQ(s.state().ignored.size(), 2u);
        claim(s, "eve");
        EXPECT_EQ(holder(s), "nobody");
        s.set_name("admin", "wiki", "ann");
        EXPECT_EQ(holder(s), "ann");
      });
}

}  // namespace
}  // namespace klv::netstate::testing
