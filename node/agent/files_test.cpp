/*
 * Exercises the files in the agent's state folder through the real file system: the node key, the
 * operators, the small text files and the logs of the networks. Each test starts with an empty
 * temporary folder and a fresh `home` network, whose log it imports or writes in the old place.
 * Several tests damage a file by hand between two calls, to show what is tolerated, what is
 * refused and what is left untouched.
 */
#include <thread>

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"
#include "node/agent/log_files.h"
#include "node/agent/testing/networks.h"

namespace klv::agent::testing {
namespace {

using klv::testing::error_of;
using klv::testing::must;
using ::testing::ElementsAre;
using ::testing::StartsWith;

class Files : public ::testing::Test {
 protected:
  Result<size_t> import(const Story& story) { return import_log(state, story.log.to_bytes()); }
  fs::path dir(const Story& story) const { return net_dir(state, story.log.network()); }

  klv::testing::TempFolder folder;
  // Initialised from `folder`, so it has to stay declared after it.
  const fs::path state = folder.path();
  Story home;
};

TEST_F(Files, TheNodeKeyIsExactly32Bytes) {
  EXPECT_EQ(error_of(read_node_key(state)),
            fmt::format("read {}/node.key: No such file or directory", state));
  // One byte too many is refused, not cut off.
  must(write_atomic(node_key_file(state), Bytes(33)));
  EXPECT_EQ(error_of(read_node_key(state)), "node.key must be 32 bytes");
}

TEST_F(Files, OperatorsAreAddedOnceAndAnUnreadableListIsLeftAlone) {
  // Ann's line has spaces and a carriage return around the key and must still be recognised, so
  // adding her changes nothing. Writing bob drops the remark, the blank line and the entry of 31
  // bytes.
  const std::string ann = Story::key("ann").to_base64(), bob = Story::key("bob").to_base64();
  must(write_atomic(state / "operators",
                    fmt::format("# ours\n\n {} \r\n{}\n", ann, base64::encode(Bytes(31)))));
  EXPECT_FALSE(must(add_operator(state, ann)));
  EXPECT_TRUE(must(add_operator(state, bob + "\n")));
  EXPECT_EQ(must(read_text(state / "operators")), ann + "\n" + bob + "\n");
  EXPECT_EQ(error_of(add_operator(state, "AAAA")), "operator key must be 32 bytes, base64");

  // A link to itself exists but cannot be opened. Taking that for an empty list would replace it
  // with one that holds only ann.
  fs::remove(state / "operators");
  fs::create_symlink("operators", state / "operators");
  EXPECT_FALSE(add_operator(state, ann));
  EXPECT_TRUE(fs::is_symlink(state / "operators"));
}

TEST_F(Files, TextFilesAreReadLeniently) {
  const SelfInfo info{{"a:1", "a:443"}, Hash::of({}), "DE", std::nullopt};
  EXPECT_EQ(SelfInfo::parse(info.format()), info);
  // The junk line, the empty item between the commas, the empty second country and the pin of
  // three bytes are each passed over, without losing the values around them.
  EXPECT_EQ(SelfInfo::parse("junk\r\nendpoints= a:1,, b:2\r\ncountry=DE\ncountry=\ntls_pin=AAAA"),
            (SelfInfo{.endpoints = {"a:1", "b:2"}, .country = "DE"}));

  must(write_atomic(state / "meta", "since = -5\nadopted = true\n"));
  EXPECT_EQ(read_meta(state), Meta());

  const Shares shares{{"one", {Story::key("admin"), 5, 2}}};
  must(write_shares(state, shares));
  // This share gives two values where the first was made with three, so it is left out while the
  // first is still read.
  must(write_atomic(state / "shares/two", "expires = 5\noperator = " + Story::key("admin").to_base64()));
  EXPECT_EQ(read_shares(state), shares);
}

TEST_F(Files, ImportsThatOverlapLoseNothing) {
  // Each fork adds a different node to the same log, so the importers all merge into one file.
  std::vector<Story> forks(8, home);
  for (size_t index = 0; index < forks.size(); ++index) forks[index].add_node(fmt::format("node {}", index));
  {
    // The threads are joined at the end of this block, before the result is counted.
    std::vector<std::jthread> importers;
    for (const Story& fork : forks) importers.emplace_back([&] { EXPECT_TRUE(import(fork)); });
  }
  // Importing `home` again adds nothing and returns the size after merging. One overwritten import
  // would make it smaller than the original plus eight.
  EXPECT_EQ(must(import(home)), home.log.size() + forks.size());
  EXPECT_THAT(error_of(import_log(state, Bytes(9))), StartsWith("import: "));
}

TEST_F(Files, ImportRefusesASubnetThatIsInUse) {
  const Story twin = network("Twin", 42);
  must(import(home));
  EXPECT_EQ(error_of(import(twin)), "import: subnet clashes with another network on this server");
  // The subnet is checked before the folder is made, so a refusal leaves nothing behind.
  EXPECT_FALSE(fs::exists(dir(twin)));

  // A network that was left no longer blocks its subnet. Importing the twin takes it off the list
  // and leaves `home` on it.
  must(write_left(state, {home.log.network(), twin.log.network()}));
  must(import(twin));
  EXPECT_THAT(read_left(state), ElementsAre(home.log.network()));
}

TEST_F(Files, ALogOfTheOldLayoutIsMovedOrMerged) {
  EXPECT_EQ(must(migrate(state)), std::nullopt);
  must(write_log(state, home.log.to_bytes()));
  // Read before the move, because `since` has to come from the time of the old file.
  const UnixTime written = LogStamp::of(state)->seconds;
  EXPECT_EQ(must(migrate(state)), home.log.network());
  EXPECT_EQ(read_meta(dir(home)), Meta{.since = written});

  // The network now has a log in the new place, so the second old log is merged into it and set
  // aside as log.bin.v1.
  home.add_member("ann");
  must(write_log(state, home.log.to_bytes()));
  must(migrate(state));
  EXPECT_EQ(must(read_log(dir(home)))->heads(), home.log.heads());
  EXPECT_THAT(must(list_folder(state)), ::testing::UnorderedElementsAre("networks", "log.bin.v1"));
}

}  // namespace
}  // namespace klv::agent::testing
