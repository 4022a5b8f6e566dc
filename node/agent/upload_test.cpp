#include "node/agent/upload.h"

#include "core/base/testing/results.h"
#include "core/netstate/testing/story.h"
#include "core/proto/frame.h"
#include "core/proto/sync_request.h"

namespace klv::agent {
namespace {

using klv::testing::error_of;
using klv::testing::must;
using netstate::Change;
using netstate::testing::Story;
using ::testing::ElementsAre;

Bytes sync_body(const Story& story, std::vector<Change> changes) {
  return proto::SyncRequest::sign(story.log.network(), Story::secret("admin"), Story::now, {},
                                  std::move(changes))
      .to_bytes();
}

Change forged(const Change& change) {
  Bytes bytes = change.to_bytes();
  bytes.back() ^= 1;
  return must(Change::from_bytes(bytes));
}

/// What an upload of `changes` to the story's node gives to its log.
ChangeBatch checked(const Story& story, const std::vector<Change>& changes) {
  const Bytes body = sync_body(story, changes);
  Upload upload = must(Upload::read(body));
  upload.changes().drop_held([&](const Hash& hash) { return story.log.contains(hash); });
  must(upload.changes().check());
  return upload.changes();
}

TEST(Upload, CostsWhatItAddsAndNotWhatItRepeats) {
  Story story;
  story.add_member("ann");
  Story later = story;
  const Hash named = later.set_name("admin", "wiki", "laptop");
  std::vector<Change> changes = later.log.missing({});
  const Change added = changes.back();
  // The same change again, and once more with a signature that is not its author's.
  changes.insert(changes.end(), 1000, added);
  changes.push_back(forged(added));

  const ChangeBatch batch = checked(story, changes);
  ASSERT_EQ(batch.changes().size(), 1);
  EXPECT_EQ(batch.changes()[0].hash(), named);
  EXPECT_EQ(batch.rejected(), 0);
}

TEST(Upload, DropsWhatCouldNeverReachTheLogBeforeDecodingIt) {
  // held --- member --- name --- second name
  //   |
  //   +-- third name
  // Uploaded: all but the member, the third name forged. The two names wait for a parent that never comes.
  Story story;
  Story later = story;
  later.add_member("ann");
  const Hash name = later.set_name("admin", "wiki", "laptop");
  const Hash second = later.set_name("admin", "mail", "laptop");
  Story beside = story;
  const Hash third = beside.set_name("admin", "files", "laptop");
  const ChangeBatch batch =
      checked(story, {*later.log.find(second), *later.log.find(name), forged(*beside.log.find(third))});
  EXPECT_TRUE(batch.changes().empty());
  EXPECT_EQ(batch.orphans(), 2);
  EXPECT_EQ(batch.rejected(), 1);
}

TEST(Upload, RefusesAChangeThatDoesNotDecodeButOnlyOnceItsSignerIsKnown) {
  const Story story;
  Bytes body = sync_body(story, {});
  const Bytes broken(80, 7);
  append(body, proto::frame({broken}));
  Upload upload = must(Upload::read(body));
  EXPECT_EQ(upload.credentials().key, Story::key("admin"));
  EXPECT_THAT(error_of(upload.changes().check()), ::testing::StartsWith("bad change: "));
}

}  // namespace
}  // namespace klv::agent
