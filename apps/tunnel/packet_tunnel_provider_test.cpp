/*
 * Drives the provider through its public methods against a fake engine and a fake system. The
 * engine records its calls as short texts, the system keeps the settings it was given, and its
 * queue moves only when a test advances it, so delays are exact. Most tests start a tunnel, send
 * JSON commands as the app would, and then compare replies, calls and settings. Replies are
 * compared as text, so the order of their keys matters.
 */
#include "apps/tunnel/packet_tunnel_provider.h"

#include <thread>

#include "apps/tunnel/testing/fake_engine.h"
#include "apps/tunnel/testing/fake_system.h"
#include "core/base/testing/results.h"

namespace klv::tunnel::testing {
namespace {

using namespace std::chrono_literals;
using klv::testing::error_of;
using klv::testing::must;

// Carriage returns part the lines, and are easy to write into a JSON message.
const std::string udpOnly = "Address=10.7.0.2/32\rEndpoint=203.0.113.7:51821\r";
const std::string both =
    udpOnly + "TlsEndpoint=tls.example:443\rTlsServerName=n\rTlsPin=" + base64::encode(Bytes(32));
const std::string ok = R"({"ok":true})";

std::string refusal(std::string_view error) { return fmt::format(R"({{"error":"{}","ok":false}})", error); }

struct ProviderTest : ::testing::Test {
  // This body runs before the members are destroyed, so the tunnel stops while both fakes still
  // exist. A test that has stopped it already stops it twice.
  ~ProviderTest() override { provider.stopTunnel(platform::StopReason::userInitiated); }

  // Drops the calls made by the start, so that a test lists only what follows.
  void start(const platform::StartParameters& parameters) {
    must(provider.startTunnel(parameters));
    engine.takeCalls();
  }

  std::string ask(std::string message) {
    // A raw carriage return is not allowed inside a JSON string. The loop ends because the
    // replacement is a backslash and a letter, with no carriage return in it.
    for (size_t at; (at = message.find('\r')) != std::string::npos;) message.replace(at, 1, "\\r");
    // Replies are appended, so a second answer to one message would spoil the comparison.
    std::string replies;
    provider.handleAppMessage(message, [&](const std::string& reply) { replies += reply; });
    return replies;
  }
  std::string switchTo(int transport) {
    return ask(fmt::format(R"({{"cmd":"transport","value":{}}})", transport));
  }
  std::string reload(const std::string& config, int transport) {
    return ask(fmt::format(R"({{"cmd":"config","config":"{}","transport":{}}})", config, transport));
  }

  void sendPacket() const {
    const uint8_t* packet = nullptr;
    const size_t length = 5;
    system.sink({&packet, &length, 1});
  }

  /// The IPv4 exclusions in force, with "*" for the fixed ones.
  std::string excluded() const {
    // Needs settings that were applied before. If the fixed ranges were missing or in another
    // order, `replace` would throw.
    std::string all = fmt::format("{}", fmt::join(system.applied.back().ipv4.excludedRoutes, " "));
    const std::string_view fixed = "169.254.0.0/16 224.0.0.0/4 255.255.255.255/32";
    return all.replace(all.find(fixed), fixed.size(), "*");
  }

  // The provider keeps a reference to the system, so it comes after it and is destroyed first.
  FakeEngine engine;
  FakeSystem system;
  PacketTunnelProvider provider{system};
};

TEST_F(ProviderTest, StartsWithSettingsDomainsAndNames) {
  system.interfaces = {{{192, 168, 1, 23}, 24}, {{192, 168, 1, 24}, 24}, {{10, 7, 0, 9}, 16},
                       {{10, 9, 0, 1}, 8},      {{10, 9, 0, 1}, 32},     {{100, 64, 1, 2}, 24},
                       {{172, 31, 5, 1}, 16}};
  must(provider.startTunnel({both, 1, {"a.example", "5.5.5.0/24", "b.example"}, "table"}));
  EXPECT_EQ(engine.takeCalls(), (Calls{"start 2", "bypass a.example,b.example", "names table"}));
  EXPECT_EQ(system.applied.back().tunnelRemoteAddress, "tls.example");
  EXPECT_EQ(excluded(), "192.168.1.0/24 172.31.0.0/16 * 5.5.5.0/24");
  EXPECT_EQ(system.lookups.size(), 1);
}

// 256 would turn into 0 if it were cut to eight bits, so it must be refused by name. "bad address"
// comes from the system when the settings are applied, after the fields were read and before the
// engine is started.
TEST_F(ProviderTest, RefusesToStartBeforeAnythingIsApplied) {
  const std::pair<platform::StartParameters, std::string> cases[]{
      {{"Address=10.7.0.2", 256}, "no or invalid tunnel config"},
      {{both, 256}, "there is no transport 256"},
      {{both, 2}, "there is no transport 2"},
      {{udpOnly, 1}, "TLS needs TlsEndpoint, TlsServerName and TlsPin in the config"},
      {{udpOnly + "Address=x"}, "bad address"}};
  for (const auto& [parameters, error] : cases) EXPECT_EQ(error_of(provider.startTunnel(parameters)), error);
  EXPECT_TRUE(system.applied.empty() && engine.calls.empty());
  EXPECT_EQ(error_of(provider.startTunnel({udpOnly + "refuse"})), "refused");
}

// A wrong type, a missing value or a command in capitals counts as no command. The 5 in "tx" is
// the length sent by `sendPacket`. Asking for transport 0, which is in use, succeeds without a
// call to the engine.
TEST_F(ProviderTest, AnythingButAWholeCommandAsksForTheStatus) {
  EXPECT_EQ(ask("stats"), "{}");
  start({both});
  sendPacket();
  for (const char* message :
       {"stats", "", "[1]", R"({"cmd":"CONFIG","config":""})", R"({"cmd":"names"})",
        R"({"cmd":"transport","value":"1"})", R"({"cmd":"bypass","rules":["a.b",1]})"}) {
    EXPECT_EQ(ask(message),
              R"({"handshake_ms":-1,"live_config":true,"live_switch":true,"rx":0,"transport":0,"tx":5})");
  }
  for (const int transport : {-1, 2, 300}) {
    EXPECT_EQ(switchTo(transport), refusal(fmt::format("there is no transport {}", transport)));
    EXPECT_EQ(reload(both, transport), switchTo(transport));
  }
  EXPECT_EQ(switchTo(0), ok);
  EXPECT_EQ(reload("Address=10.7.0.3", 0), refusal("invalid config"));
  EXPECT_EQ(reload(udpOnly, 1), refusal("TLS fields missing"));
  EXPECT_TRUE(engine.calls.empty() && system.reasserting.empty());
}

// The new names reach the old engine at once and the next one after its start. The single entry in
// `applied` shows that a switch leaves the network settings alone.
TEST_F(ProviderTest, ASwitchHandsTheNewEngineWhatTheOldOneKnew) {
  start({both, 0, {"a.example"}, "old"});
  EXPECT_EQ(ask(R"({"cmd":"names","table":"new"})"), ok);
  EXPECT_EQ(switchTo(1), ok);
  EXPECT_EQ(engine.takeCalls(), (Calls{"names new", "stop", "start 2", "bypass a.example", "names new"}));
  EXPECT_EQ(system.reasserting, (std::vector{true, false}));
  EXPECT_EQ(system.applied.size(), 1);
}

// The missing TLS fields are noticed only once the old engine has stopped, so it has to be started
// again. When that fails too, there is no engine: packets must do no harm, the status is empty,
// and asking for transport 0 is a real attempt.
TEST_F(ProviderTest, AFailedSwitchFallsBackAndAFailedFallbackCanBeRetried) {
  start({udpOnly});
  EXPECT_EQ(switchTo(1), refusal("TLS needs TlsEndpoint, TlsServerName and TlsPin in the config"));
  EXPECT_EQ(engine.takeCalls(), (Calls{"stop", "start 0", "bypass ", "names "}));

  engine.brokenTransports = {0};
  EXPECT_NE(switchTo(1), ok);
  sendPacket();
  EXPECT_EQ(ask("stats"), "{}");
  EXPECT_EQ(switchTo(0), refusal("refused"));
  engine.brokenTransports = {};
  EXPECT_EQ(switchTo(0), ok);
  EXPECT_NE(ask("stats"), "{}");
}

// The first change fails in the engine, after the new settings were applied; the second fails in
// the settings, before any start. Both must end with the old settings, text and transport.
TEST_F(ProviderTest, AFailedReloadRestoresTheOldTunnel) {
  start({both, 1});
  for (const auto& [change, error] :
       {std::pair("Address=10.8.0.2\rrefuse", "refused"), {"Address=x", "bad address"}}) {
    EXPECT_EQ(reload(udpOnly + change, 0), refusal(error));
    EXPECT_EQ(system.applied.back(), system.applied.front());
    EXPECT_EQ(engine.config, both);
    EXPECT_THAT(ask("stats"), ::testing::HasSubstr(R"("transport":1)"));
    EXPECT_FALSE(system.reasserting.back());
  }

  // With no transport in the message the current one stays, hence the TLS host as remote address.
  // The added line wins over the earlier Address.
  EXPECT_EQ(ask(fmt::format(R"({{"cmd":"config","config":"{}\rAddress=10.8.0.2"}})", both)), ok);
  EXPECT_EQ(system.applied.back().ipv4.address, "10.8.0.2");
  EXPECT_EQ(system.applied.back().tunnelRemoteAddress, "tls.example");
}

TEST_F(ProviderTest, NoEngineIsFreedUnderABatch) {
  start({both});
  engine.duringSend = std::this_thread::yield;
  std::atomic<int> batches = 0;
  std::jthread reader([&](const std::stop_token& stop) {
    for (; !stop.stop_requested(); ++batches) sendPacket();
  });
  for (int round = 1; round <= 100; ++round) {
    // Waits for at least one more finished batch, so that packets flow between any two switches.
    for (const int before = batches; batches == before;) std::this_thread::yield();
    // The tunnel starts on 0 and round 1 asks for 1, so each round replaces the engine.
    ASSERT_EQ(switchTo(round % 2), ok);
  }
}

// The learned address is still queued when the tunnel stops; advancing the clock runs it, and it
// must change nothing.
TEST_F(ProviderTest, NothingRevivesAStoppedTunnel) {
  start({both, 0, {"a.example"}});
  engine.learn("5.5.5.5");
  provider.stopTunnel(platform::StopReason::userInitiated);
  EXPECT_NE(switchTo(1), ok);
  EXPECT_NE(reload(both, 0), ok);
  system.interfaces = {{{192, 168, 1, 23}, 24}};
  provider.defaultPathChanged();
  system.mainQueue.advance(1s);
  EXPECT_EQ(engine.takeCalls(), Calls{"stop"});
  EXPECT_EQ(system.applied.size(), 1);
}

TEST_F(ProviderTest, ABurstOfLearnedAddressesIsOneChange) {
  start({both, 0, {"a.example"}});
  engine.learn("5.5.5.5,,5.5.5.6");
  system.mainQueue.advance(149ms);
  system.lookups.at(0)({"5.5.5.7"});
  EXPECT_EQ(excluded(), "*");
  system.mainQueue.advance(1ms);
  EXPECT_EQ(excluded(), "* 5.5.5.5/32 5.5.5.6/32 5.5.5.7/32");

  engine.learn("5.5.5.7");
  system.mainQueue.advance(1s);
  EXPECT_EQ(system.applied.size(), 2);
}

// The report and lookup 0 carry the number of the old domain list, so they are dropped even though
// they are delivered after the change; lookup 1 belongs to the new list.
TEST_F(ProviderTest, WhatIsFoundForARemovedDomainIsDiscarded) {
  start({both, 0, {"a.example"}});
  engine.learn("5.5.5.5");
  EXPECT_EQ(ask(R"({"cmd":"bypass","rules":["b.example"]})"), ok);
  EXPECT_EQ(engine.takeCalls(), Calls{"bypass b.example"});
  system.lookups.at(1)({"6.6.6.6"});
  system.lookups.at(0)({"5.5.5.6"});
  system.mainQueue.advance(1s);
  EXPECT_EQ(excluded(), "* 6.6.6.6/32");
}

TEST_F(ProviderTest, FollowsTheLocalNetworks) {
  start({both});
  provider.defaultPathChanged();
  EXPECT_EQ(system.applied.size(), 1);
  system.interfaces = {{{192, 168, 2, 9}, 24}};
  provider.defaultPathChanged();
  EXPECT_EQ(excluded(), "192.168.2.0/24 *");
}

}  // namespace
}  // namespace klv::tunnel::testing
