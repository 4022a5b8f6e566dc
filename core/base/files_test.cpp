#include "core/base/files.h"

#include <thread>

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"

namespace klv {
namespace {

using namespace testing;

size_t entries(const fs::path& folder) { return std::distance(fs::directory_iterator(folder), {}); }

TEST(Files, OverlappingWritersNeverMixTheirContent) {
  const TempFolder folder;
  const auto write_and_check = [&](char letter) {
    for (int i = 0; i < 10; ++i) {
      must(write_atomic(folder / "file", std::string(100'000, letter)));
      const std::string seen = must(read_text(folder / "file"));
      EXPECT_TRUE(seen == std::string(100'000, seen.at(0)));
    }
  };
  {
    const std::jthread a(write_and_check, 'a'), b(write_and_check, 'b');
  }
  EXPECT_EQ(entries(folder.path()), 1u);
  EXPECT_EQ(fs::status(folder / "file").permissions(), fs::perms(0600));
}

TEST(Files, AFailedWriteLeavesNothingBehind) {
  const TempFolder folder;
  must(make_private_folder(folder / "taken"));
  EXPECT_FALSE(write_atomic(folder / "taken", "text"));
  EXPECT_EQ(entries(folder.path()), 1u);
}

TEST(Files, UnreadableIsNotMissing) {
  const TempFolder folder;
  EXPECT_EQ(must(read_text_if_present(folder / "none")), std::nullopt);
  EXPECT_EQ(error_of(read_text_if_present(folder.path())), "Is a directory");
}

}  // namespace
}  // namespace klv
