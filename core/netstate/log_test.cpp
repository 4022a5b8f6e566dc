/*
 * Checks a log from the outside: its bytes, the changes it takes or refuses, and the sentences it
 * refuses them with. The tests start from a `Story`, a network that is already set up, and sign
 * further changes on its heads. Many refusals are compared by their whole sentence, so rewording
 * an error means changing the expectation here.
 */
#include "core/netstate/log.h"

#include "core/base/testing/results.h"
#include "core/netstate/testing/story.h"

namespace klv::netstate {
namespace {

using namespace klv::testing;
using testing::Story;

// Signs without appending, so that a test can hold a change that the log itself would refuse to
// make.
Change signed_on(const Story& story, std::string_view author, Operation operation) {
  return must(
      Change::sign(story.log.network(), story.log.heads(), Story::secret(author), std::move(operation), 1));
}

TEST(Log, TheFileFormSurvivesAndNoDamageGoesUnnoticed) {
  Story story;
  story.add_member("ann");
  const Bytes file = story.log.to_bytes();
  EXPECT_TRUE(text_of(file).starts_with("KLVLOG1"));
  EXPECT_EQ(must(Log::from_bytes(file)).to_bytes(), file);

  // Each round flips the lowest bit of one byte and also cuts the file just before it, so the
  // first round covers the empty file; a step of 5 samples the positions.
  for (size_t at = 0; at < file.size(); at += 5) {
    Bytes damaged = file;
    damaged[at] ^= 1;
    EXPECT_FALSE(Log::from_bytes(damaged)) << "bit flipped at " << at;
    EXPECT_FALSE(Log::from_bytes(ByteView(file).first(at))) << "cut at " << at;
  }
  EXPECT_EQ(must(Log::from_bytes(Log(story.log.network()).to_bytes())).state(), nullptr);
}

TEST(Log, EvenTheRootCannotMakeASecondBeginning) {
  const Story story;
  // The subnet is the network's own, so the name alone makes this beginning another one.
  const Genesis other{"Other", story.state().subnet};
  EXPECT_EQ(error_of(Change::sign(story.log.network(), {}, Story::secret("root"), other, Story::now)),
            "not this network's first change");

  Log log = story.log;
  // Properly signed by the same root key, yet it begins a network of its own, so the log must turn
  // it away.
  const Change foreign = must(Change::genesis(Story::secret("root"), other, Story::now));
  EXPECT_EQ(log.insert_all({&foreign, 1}).rejected, 1u);
}

TEST(Log, TakesChangesInAnyOrderAndCountsWhatItLeavesOut) {
  Story story;
  story.join(story.invite("admin", {.guest = GuestLimits()}), "guest");
  auto changes = story.log.missing({});
  const size_t good = changes.size();

  const Change by_stranger = signed_on(story, "stranger", RemoveName{"a"});
  Bytes forged = signed_on(story, "admin", RemoveName{"b"}).to_bytes();
  forged.back() ^= 1;
  // Five extras go in: a repeat, which none of the counts shows, three that are refused (the
  // stranger's, the guest's and the one with a flipped last byte) and one orphan, whose only
  // parent is the stranger's refused change.
  changes.insert(changes.end(), {changes[2], by_stranger, signed_on(story, "guest", RemoveName{"c"}),
                                 must(Change::from_bytes(forged)),
                                 must(Change::sign(story.log.network(), {by_stranger.hash()},
                                                   Story::secret("admin"), RemoveName{"d"}, 1))});
  // Reversed, children come before their parents, and the log has to cope with that.
  std::ranges::reverse(changes);

  Log copy(story.log.network());
  const auto [added, rejected, orphans] = copy.insert_all(changes);
  EXPECT_EQ(std::tuple(added, rejected, orphans), std::tuple(good, 3u, 1u));
  EXPECT_EQ(copy.heads(), story.log.heads());
  EXPECT_EQ(error_of(copy.append(Story::secret("guest"), RemoveName{"a"}, 1)),
            "guests cannot change the network");
}

//  base ── a1 ── a2
//      └── b1
TEST(Log, GivesOnlyWhatTheOtherSideLacks) {
  Story a, b = a;
  const Hash a1 = a.set_name("admin", "a1", "laptop"), a2 = a.set_name("admin", "a2", "laptop");
  const Hash b1 = b.set_name("admin", "b1", "laptop");
  a.merge(b);

  const auto missing = [&](std::vector<Hash> have) {
    std::vector<Hash> hashes;
    for (const Change& change : a.log.missing(have)) hashes.push_back(change.hash());
    return hashes;
  };
  // Heads come sorted by hash, and which of the two is smaller isn't known beforehand.
  EXPECT_EQ(a.log.heads(), (std::vector{std::min(a2, b1), std::max(a2, b1)}));
  // An unknown hash is passed over, and having b1 implies having the base.
  EXPECT_EQ(missing({b1, Hash()}), (std::vector{a1, a2}));
  EXPECT_EQ(missing({a1}), (std::vector{a2, b1}));
  EXPECT_EQ(missing({a2, b1}), std::vector<Hash>());
}

TEST(Log, RefusesMalformedOperations) {
  Story story;
  const auto node_with = [&](auto edit) {
    AddNode node = story.node_named("second");
    edit(node);
    return node;
  };
  const std::pair<Operation, std::string_view> cases[] = {
      {node_with([](AddNode& n) { n.name = "a\nEndpoint = evil"; }),
       "the server's name must be one line of plain text"},
      {node_with([](AddNode& n) { n.contact.country = "DE\u2028"; }),
       "the country must be one line of plain text"},
      {node_with([](AddNode& n) { n.name.assign(256, 'a'); }), "the server's name is longer than 255 bytes"},
      {SetPool{{}, {Ipv4(10, 42, 4, 1), 22}}, "a pool must be a range inside 10.0.0.0/8"},
      {SetPool{{}, {Ipv4(10, 42, 4, 0), 99}}, "a pool must be a range inside 10.0.0.0/8"},
      {Settings{{"dns.example"}}, "dns.example is not an IP address"},
      {Settings{{}, {"tcp"}}, "transports are udp and tls"},
      {SetName{"Wiki"}, "use letters, digits and dashes, like dev-app"},
      {SetName{"a..b"}, "use letters, digits and dashes, like dev-app"},
      {SetName{"a.b-c", {}, {{80, 1}, {80, 2}}}, "each public port can be used once, and ports can't be 0"},
  };
  for (const auto& [operation, sentence] : cases) {
    EXPECT_EQ(error_of(story.log.append(Story::secret("admin"), operation, 1)), sentence);
  }
  EXPECT_FALSE(Log::create(Story::secret("root"), {"Home", {Ipv4(192, 168, 0, 0), 16}}, 1));
}

TEST(Log, ARefusedListCountCostsNothingToDecode) {
  Story story;
  const Change change = signed_on(story, "node", NodeUpdate{{"one:1"}});
  Bytes bytes = change.to_bytes();
  // Four billion endpoints are claimed in the few bytes that one takes: the count alone must refuse them.
  const Bytes listed = encode(uint32_t{1}, std::string_view("one:1"));
  // The count and its one element are searched for together, so that the match is the list's own
  // count.
  const auto at = std::ranges::search(bytes, listed).begin();
  ASSERT_NE(at, bytes.end());
  std::fill_n(at, 4, 0xff);
  EXPECT_EQ(error_of(Change::from_bytes(bytes)), "bad change: more than 16 endpoints");
  EXPECT_EQ(Change::hash_of(change.to_bytes()), change.hash());
}

}  // namespace
}  // namespace klv::netstate
