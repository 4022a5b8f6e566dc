#include "platform/linux/network/kernel_settings.h"

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"

namespace klv::platform {
namespace {

using testing::must;

struct KernelSettingsTest : ::testing::Test {
  void SetUp() override {
    fs::create_directories(folder / "net/core");
    for (const auto& [name, value] : {std::pair{mark, "0\n"}, {limit, "212992\n"}, {acct, "1\n"}})
      must(write_atomic(folder / name, std::string_view(value)));
  }

  /// A new one each time, as after a crash.
  KernelSettings settings() { return KernelSettings(folder / "backup", folder.path()); }
  std::string valueOf(const char* name) { return must(read_text(folder / name)); }

  testing::TempFolder folder;
  const char* mark = "src_valid_mark";
  const char* limit = "net/core/rmem_max";
  const char* acct = "nf_conntrack_acct";
};

TEST_F(KernelSettingsTest, PutsBackWhatItChangedAndNothingElse) {
  must(settings().set(mark, "1"));
  must(settings().set(mark, "1"));
  must(settings().raise(limit, 4 << 20));
  must(settings().set(acct, "1"));
  EXPECT_EQ(valueOf(mark), "1");
  EXPECT_EQ(valueOf(limit), "4194304");

  must(settings().restore());
  EXPECT_EQ(valueOf(mark), "0");
  EXPECT_EQ(valueOf(limit), "212992");
  EXPECT_EQ(valueOf(acct), "1\n");
  EXPECT_FALSE(fs::exists(folder / "backup"));
}

TEST_F(KernelSettingsTest, LeavesWhatAnotherProgramSetSinceAndRaisesNoHigherLimit) {
  must(write_atomic(folder / limit, std::string_view("8388608\n")));
  must(settings().raise(limit, 4 << 20));
  must(settings().set(mark, "1"));
  must(write_atomic(folder / mark, std::string_view("2\n")));

  must(settings().restore());
  EXPECT_EQ(valueOf(mark), "2\n");
  EXPECT_EQ(valueOf(limit), "8388608\n");
}

TEST(KernelSettings, SaysWhichSettingItCannotRead) {
  const auto set = KernelSettings("/nonexistent/backup", "/nonexistent").set("missing", "1");
  ASSERT_FALSE(set);
  EXPECT_THAT(set.error().message, ::testing::HasSubstr("/nonexistent/missing"));
}

}  // namespace
}  // namespace klv::platform
