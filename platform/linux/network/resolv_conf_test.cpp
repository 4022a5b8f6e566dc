#include "platform/linux/network/resolv_conf.h"

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"

namespace klv::platform {
namespace {

using testing::must;
using Servers = std::vector<std::string>;

struct ResolvConfTest : ::testing::Test {
  /// A new one each time, as after a crash.
  ResolvConf resolvConf() { return {file, folder / "backup"}; }

  testing::TempFolder folder;
  fs::path file = folder / "resolv.conf";
  std::string original = "search home\nnameserver 192.168.1.1 # the router\n";
};

TEST_F(ResolvConfTest, AFileComesBackWithItsModeAfterSeveralChanges) {
  must(write_atomic(file, original, 0444));
  must(resolvConf().takeOver({"1.1.1.1"}));
  must(resolvConf().takeOver({"9.9.9.9", "8.8.8.8"}));
  EXPECT_EQ(nameServersIn(file), (Servers{"9.9.9.9", "8.8.8.8"}));
  EXPECT_EQ(resolvConf().systemServers(), Servers{"192.168.1.1"});

  must(resolvConf().restore());
  EXPECT_EQ(must(read_text(file)), original);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
}

TEST_F(ResolvConfTest, ALinkComesBackAndItsTargetIsNeverWritten) {
  must(write_atomic(folder / "managed", original));
  fs::create_symlink("managed", file);
  must(resolvConf().takeOver({"1.1.1.1"}));
  EXPECT_EQ(must(read_text(folder / "managed")), original);
  EXPECT_EQ(resolvConf().systemServers(), Servers{"192.168.1.1"});

  must(resolvConf().restore());
  EXPECT_EQ(fs::read_symlink(file), "managed");
}

TEST_F(ResolvConfTest, NoFileBeforeIsNoFileAfter) {
  must(resolvConf().takeOver({"1.1.1.1"}));
  must(resolvConf().restore());
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(ResolvConfTest, WhatAnotherProgramWroteMeanwhileWins) {
  for (const bool takenOverAgain : {false, true}) {
    must(write_atomic(file, original));
    must(resolvConf().takeOver({"1.1.1.1"}));
    must(write_atomic(file, "nameserver 10.0.0.1\n"));
    if (takenOverAgain) must(resolvConf().takeOver({"1.1.1.1"}));
    must(resolvConf().restore());
    EXPECT_EQ(nameServersIn(file), Servers{"10.0.0.1"});
  }
}

}  // namespace
}  // namespace klv::platform
