/*
 * Runs passes of enforce, the firewall text and the obfs file functions against a fake machine,
 * which keeps the peers in a map and notes the commands it is given. The temporary folder and the
 * fake outlive a pass, while the record of managed peers is loaded again for each one, so a second
 * pass sees only what the first left on disk and on the interface. A test makes commands fail by
 * putting their leading words in `broken`. ObfsFiles builds on the same fixture and moves `etc`
 * into the temporary folder.
 */
#include "node/agent/enforce.h"

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"
#include "node/agent/firewall.h"
#include "node/agent/testing/fake_machine.h"
#include "node/agent/testing/networks.h"

namespace klv::agent::testing {
namespace {

using klv::testing::error_of;
using klv::testing::must;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

std::string wg(std::string_view name) { return Story::wg(name).to_base64(); }

class Enforce : public ::testing::Test {
 protected:
  /// From the file, as after a restart.
  Result<> pass(std::vector<Desired> networks) {
    ManagedPeers managed = KLV_TRY(ManagedPeers::load(config.state));
    return enforce(machine, config, networks, managed);
  }

  klv::testing::TempFolder state;
  Config config{.state = state.path(), .wg_interface = "wg0", .exit_out_if = "eth0"};
  FakeMachine machine;
  Desired home{.peers = {{Story::wg("ann"), Ipv4(10, 7, 0, 2)}, {Story::wg("guest"), Ipv4(10, 7, 0, 3)}},
               .guests = {{Ipv4(10, 7, 0, 3), {Ipv4(10, 7, 0, 1)}}},
               .subnet = {Ipv4(10, 7, 0, 0), 16},
               .address = {{Ipv4(10, 7, 0, 1), 16}},
               .exit = true};
  Desired club{.subnet = {Ipv4(10, 8, 0, 0), 16}};
};

TEST_F(Enforce, WritesTheFirewall) {
  // The order of the rules is part of what is tested, since the first match decides. The jump to
  // KLV-GUESTS comes before the accept between members, and the drops for both subnets come after
  // the accepts of both networks.
  EXPECT_EQ(firewall_text(config, std::vector{home, club}), R"(*filter
:KLV-ISOLATE - [0:0]
:KLV-FWD - [0:0]
:KLV-GUESTS - [0:0]
-A KLV-ISOLATE -s 10.7.0.0/16 -d 10.8.0.0/16 -j DROP
-A KLV-ISOLATE -s 10.8.0.0/16 -d 10.7.0.0/16 -j DROP
-A KLV-FWD -i wg0 -s 10.7.0.0/16 -j KLV-GUESTS
-A KLV-FWD -i wg0 -o wg0 -s 10.7.0.0/16 -d 10.7.0.0/16 -j ACCEPT
-A KLV-FWD -i wg0 -o eth0 -s 10.7.0.0/16 -j ACCEPT
-A KLV-FWD -i eth0 -o wg0 -d 10.7.0.0/16 -m conntrack --ctstate RELATED,ESTABLISHED -j ACCEPT
-A KLV-GUESTS -s 10.7.0.3/32 -d 10.7.0.1/32 -j RETURN
-A KLV-GUESTS -s 10.7.0.3/32 -d 10.7.0.0/16 -j DROP
-A KLV-FWD -i wg0 -s 10.8.0.0/16 -j KLV-GUESTS
-A KLV-FWD -i wg0 -o wg0 -s 10.8.0.0/16 -d 10.8.0.0/16 -j ACCEPT
-A KLV-FWD -i wg0 -s 10.7.0.0/16 -j DROP
-A KLV-FWD -o wg0 -d 10.7.0.0/16 -j DROP
-A KLV-FWD -i wg0 -s 10.8.0.0/16 -j DROP
-A KLV-FWD -o wg0 -d 10.8.0.0/16 -j DROP
COMMIT
*nat
:KLV-NAT - [0:0]
-A KLV-NAT -s 10.7.0.0/16 -o eth0 -j MASQUERADE
COMMIT
)");
  // The network still asks for an exit, but without an uplink there is nothing to masquerade
  // through.
  config.exit_out_if.reset();
  EXPECT_FALSE(firewall_text(config, std::vector{home}).contains("MASQUERADE"));
}

TEST_F(Enforce, ChangesOnlyThePeersThatItAdded) {
  machine.peers = {{wg("ann"), "192.0.2.1/32"}, {wg("by hand"), "(none)"}};
  const auto by_hand = machine.peers;
  club.peers = {{Story::wg("guest"), Ipv4(10, 8, 0, 9)}};
  must(pass({home, club}));
  EXPECT_THAT(machine.peers,
              UnorderedElementsAre(Pair(wg("ann"), "192.0.2.1/32"), Pair(wg("by hand"), "(none)"),
                                   Pair(wg("guest"), "10.7.0.3/32")));

  // With two allowed IPs the peer no longer counts as having a single address, so it differs from
  // what is wanted and is set again.
  machine.peers[wg("guest")] += " 10.0.0.0/8";
  must(pass({home}));
  EXPECT_EQ(machine.peers[wg("guest")], "10.7.0.3/32");

  // With nothing to change, a pass still reads peers and addresses and loads the chains again.
  // Each -C finds its jump, so no -I follows.
  machine.commands.clear();
  must(pass({home}));
  EXPECT_THAT(
      machine.commands,
      ElementsAre("wg show wg0 allowed-ips", "ip -4 -o addr show dev wg0", "iptables-restore --noflush",
                  "iptables -t filter -C FORWARD -j KLV-FWD", "iptables -t filter -C FORWARD -j KLV-ISOLATE",
                  "iptables -t filter -C INPUT -i wg0 -j KLV-ISOLATE",
                  "iptables -t nat -C POSTROUTING -j KLV-NAT"));

  // The guest cannot be removed, yet the pass succeeds. Its entry has to stay on record, or the
  // next pass would take the peer for one added by hand and leave it there.
  machine.broken = "wg set";
  must(pass({}));
  machine.broken.clear();
  must(pass({}));
  EXPECT_EQ(machine.peers, by_hand);
  EXPECT_EQ(must(read_text(state / "managed-peers")), "");
}

TEST_F(Enforce, WithoutAFirewallNoGuestGetsInAndMembersCanStillBeRevoked) {
  // Nothing would hold the guest back without the rules, so it is neither added nor recorded. The
  // member is, though the pass reports the error.
  machine.broken = "iptables-restore";
  EXPECT_EQ(error_of(pass({home})), "iptables-restore --noflush: broken");
  EXPECT_THAT(machine.peers, ElementsAre(Pair(wg("ann"), "10.7.0.2/32")));
  EXPECT_EQ(must(read_text(state / "managed-peers")), wg("ann") + " 10.7.0.2\n");

  // The firewall is still broken, so this pass fails too, but the removal must not wait for it.
  home.peers.erase(Story::wg("ann"));
  EXPECT_FALSE(pass({home}));
  EXPECT_THAT(machine.peers, IsEmpty());
}

TEST_F(Enforce, APeerIsOnRecordBeforeItIsOnTheInterface) {
  // Loads the record from disk at the moment of each `wg set`. Were a peer set first and recorded
  // later, a crash in between would leave one that no later pass removes.
  machine.observer = [&](std::string_view command) {
    if (command.starts_with("wg set")) EXPECT_EQ(must(ManagedPeers::load(state.path())).peers(), home.peers);
  };
  must(pass({home}));
  // Shows that both peers were really set, as the check in the observer would pass unnoticed if it
  // never ran.
  EXPECT_EQ(machine.peers.size(), 2);
}

TEST_F(Enforce, WhenTheRecordCannotBeWrittenPeersGoButNoneCome) {
  must(pass({home}));
  // Loaded while the file is still readable, and handed to enforce directly: pass() would already
  // stop at loading.
  ManagedPeers managed = must(ManagedPeers::load(state.path()));
  // A folder under that name cannot be replaced by a file, so saving the record fails.
  fs::remove(state / "managed-peers");
  fs::create_directory(state / "managed-peers");

  home.peers = {{Story::wg("bob"), Ipv4(10, 7, 0, 4)}};
  EXPECT_FALSE(enforce(machine, config, std::vector{home}, managed));
  EXPECT_THAT(machine.peers, IsEmpty());
  EXPECT_FALSE(ManagedPeers::load(state.path())) << "an unreadable file is not an empty one";
}

class ObfsFiles : public Enforce {
 protected:
  ObfsFiles() { config.etc = state / "etc"; }

  // The restart is tried only if one is owed, so the systemctl commands count the restarts that
  // were due.
  bool restarts_for(const ObfsPlan& plan) {
    must(sync_obfs(config, plan));
    return fronts_restart_owed(config) && restart_fronts(machine, config);
  }

  const NetworkId id = must(NetworkId::from_hex(std::string(64, 'a')));
};

TEST_F(ObfsFiles, OnlyARealChangeRestartsTheFronts) {
  EXPECT_FALSE(restarts_for({}));
  // Only main.conf is left at the end: it is not named after a network, while the name in capital
  // letters is an id and its file goes.
  must(write_atomic(obfs_dir(config.etc) / "main.conf", ""));
  must(write_atomic(obfs_dir(config.etc) / (std::string(64, 'A') + ".conf"), ""));

  EXPECT_TRUE(restarts_for({{id, "Jc=4\nS1=2"}}));
  // Spacing, order, blank lines and the remark differ, but the settings are the same. The file
  // keeps its first wording and no restart is owed.
  EXPECT_FALSE(restarts_for({{id, "S1 = 2 # padding\n\n Jc = 4"}}));
  EXPECT_EQ(must(read_text(obfs_file(config.etc, id))), "Jc=4\nS1=2");
  // A text without settings takes away the earlier ones, which is a change. The invalid text after
  // it yields no settings either, so nothing changes again.
  EXPECT_TRUE(restarts_for({{id, "# nothing"}}));
  EXPECT_FALSE(restarts_for({{id, "Jc = \xff"}}));
  EXPECT_THAT(must(list_folder(obfs_dir(config.etc))), ElementsAre("main.conf"));
  EXPECT_THAT(machine.commands, Contains("systemctl restart klv-node").Times(2));
}

TEST_F(ObfsFiles, AFailedRestartStaysOwed) {
  machine.broken = "systemctl";
  EXPECT_FALSE(restarts_for({{id, "Jc = 4"}}));
  machine.broken.clear();
  // The plan is the same as before, so it is the debt from the failed call that causes this
  // restart, and its success clears it.
  EXPECT_TRUE(restarts_for({{id, "Jc = 4"}}));
  EXPECT_FALSE(restarts_for({{id, "Jc = 4"}}));
}

}  // namespace
}  // namespace klv::agent::testing
