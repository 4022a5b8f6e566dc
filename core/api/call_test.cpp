#include "core/api/call.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/api/testing/caller.h"
#include "core/base/text.h"

namespace klv::api {
namespace {

using namespace netstate;
using netstate::testing::Story;
using testing::Caller;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::send;
using ::testing::StartsWith;

std::string key(std::string_view name) { return Story::key(name).to_base64(); }
std::string secret(std::string_view name) { return Story::secret(name).to_base64(); }

std::vector<Json> column(const Json& rows, const char* name) {
  std::vector<Json> values;
  for (const Json& row : rows) values.push_back(row.at(name));
  return values;
}

/// The servers "node" and "second", the members "laptop" and "ann", and "guest", who may use "second" and
/// reach "laptop".
struct Api : ::testing::Test {
  Api() {
    story.add_node("second");
    story.add_member("ann");
    story.join(story.invite("admin", {.guest = GuestLimits{{Story::key("second")}, {Story::key("laptop")}}}),
               "guest");
  }

  Caller owner() const { return Caller(story, "laptop", "admin"); }
  /// Holds an admin key that nobody approved.
  Caller member() const { return Caller(story, "ann", "hopeful"); }
  Caller guest() const { return Caller(story, "guest"); }

  Story story;
};

TEST(Call, AnswersEveryTextWithSortedCompactJson) {
  EXPECT_EQ(call(nullptr), R"({"error":"null request","ok":false})");
  EXPECT_EQ(call(R"({"op":"fly"})"), R"({"error":"unknown op \"fly\"","ok":false})");
  EXPECT_EQ(call("[]"), R"({"error":"unknown op \"\"","ok":false})");
  EXPECT_THAT(call("{\"op\":\"\xff"), StartsWith(R"({"error":"bad request: )"));
  EXPECT_THAT(
      call(
          (R"({"op":"names","copy":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}").c_str()),
      HasSubstr("missing copy"));
}

TEST_F(Api, RefusesInItsOwnWordsAndLeavesTheCopy) {
  const std::string rules = "the change was refused by the network rules (are you an admin?)";
  const std::string not_full = "only admins and members hold the full network";
  const std::string bad_ports = "each public port can be used once, and ports can't be 0";
  const std::string not_yours =
      "the network refused this name (taken by another device, or not yours to change)";
  const std::string root = "klvroot1:" + base64url::encode(Story::secret("root").seed());
  const Json init = testing::init_of("third");
  const auto but = [](Json object, const Json& changes) { return object.update(changes), object; };
  const Json name = {{"op", "set_name"}, {"name", "wiki"}, {"target", key("laptop")}};
  const Json invite = {{"op", "create_invite"}, {"signer_key", secret("admin")}};

  const std::tuple<Caller, Json, std::string> cases[] = {
      {owner(), {{"op", "summary"}, {"copy", ""}}, "missing copy"},
      {owner(), {{"op", "summary"}, {"kind", "tape"}}, "unknown copy kind tape"},
      {owner(), {{"op", "summary"}, {"kind", "bundle"}, {"copy", ""}}, "empty bundle"},
      {owner(),
       {{"op", "summary"}, {"copy", base64::encode(Log(story.log.network()).to_bytes())}},
       "no genesis"},
      {owner(), {{"op", "summary"}, {"device", "AAAA"}}, "expected 32 bytes, got 3"},
      {guest(), {{"op", "summary"}, {"device_secret", nullptr}}, "device key needed for a guest copy"},
      {guest(), {{"op", "names"}, {"device_secret", nullptr}}, "device key needed"},
      {owner(), {{"op", "create_network"}, {"name", " "}}, "missing name"},
      {owner(), {{"op", "config"}}, "missing wg_private"},
      {owner(), {{"op", "config"}, {"wg_private", secret("stranger")}}, "this device is not in the network"},
      {owner(), but(name, {{"name", "my wiki"}}), "use letters, digits and dashes, like dev-app"},
      {owner(), but(name, {{"name", "a.internal"}}), "use letters, digits and dashes, like dev-app"},
      {owner(), but(name, {{"ports", {{{"public", 65616}, {"local", 80}}}}}), bad_ports},
      {owner(), but(name, {{"access", "evryone"}}), "access must be a list of texts"},
      {member(), name, not_yours},
      {guest(), name, not_full},
      {member(), but(name, {{"admin_key", nullptr}, {"admin_secret", nullptr}, {"device_secret", nullptr}}),
       "no key to sign with"},
      {owner(), {{"op", "remove_name"}, {"name", "-"}}, "bad name"},
      {owner(), but(invite, {{"role", "boss"}}), "unknown role boss"},
      {owner(), but(invite, {{"days", -1}}), "days must be a whole number, not -1"},
      {owner(), but(invite, {{"days", 1e2}}), "days must be a whole number, not 100.0"},
      {owner(), but(invite, {{"days", "3"}}), R"(days must be a whole number, not "3")"},
      {owner(), but(invite, {{"uses", true}}), "uses must be a whole number, not true"},
      {owner(), but(invite, {{"now", 1.5}}), "now must be a whole number, not 1.5"},
      {owner(), but(invite, {{"now", UINT64_MAX}}),
       "now must be a time before the year 10000, not 18446744073709551615"},
      {owner(), but(invite, {{"node", key("ann")}}), "unknown node"},
      {member(), but(invite, {{"signer_key", secret("ann")}, {"user", story.user("laptop").to_hex()}}),
       "the invite was not applied (only admins can invite)"},
      {member(), but(invite, {{"signer_key", secret("ann")}, {"role", "guest"}}),
       "only admins can invite guests"},
      {owner(), {{"op", "revoke"}, {"target", "cat"}, {"id", "1"}}, "unknown target cat"},
      {member(), {{"op", "revoke"}, {"target", "device"}, {"id", key("laptop")}}, rules},
      {member(), {{"op", "remove_node"}, {"node", key("node")}}, rules},
      {owner(),
       {{"op", "add_node"}, {"init", but(init, {{"node_key", key("node")}})}},
       "this server is already in the network"},
      {owner(), {{"op", "add_node"}, {"init", but(init, {{"tls_pin", 7}})}}, "init: tls_pin"},
      {owner(),
       {{"op", "add_node"}, {"init", but(init, {{"endpoints", Json::array()}})}},
       "init: no endpoints"},
      {owner(),
       {{"op", "add_node"}, {"init", but(init, {{"obfuscation", ""}})}},
       "init: obfuscation params missing (first node)"},
      {member(),
       {{"op", "add_node"}, {"init", init}},
       "the node was not applied (is this key an admin of the network?)"},
      {owner(), {{"op", "set_pool"}, {"node", key("node")}, {"prefix", 278}}, "no free pool of that size"},
      {guest(), {{"op", "set_pool"}}, "admins only"},
      {owner(), {{"op", "set_settings"}, {"dns", {"dns.example"}}}, "dns.example is not an IP address"},
      {owner(),
       {{"op", "set_settings"}, {"dns", {"1.1.1.1", "2001:db8::1"}}},
       "2001:db8::1 is an IPv6 address, and the tunnel carries only IPv4 DNS servers"},
      {owner(), {{"op", "set_settings"}, {"dns", Json::array()}}, "name at least one DNS server"},
      {owner(),
       {{"op", "set_settings"}, {"dns", {"1.1.1.1", "127.0.0.53"}}},
       "127.0.0.53 is a loopback address, so each device would ask itself"},
      {owner(), {{"op", "set_settings"}, {"dns", {"0.0.0.0"}}}, "0.0.0.0 is the address of no server"},
      {owner(),
       {{"op", "set_settings"}, {"dns", {"169.254.1.1"}}},
       "169.254.1.1 is a link-local address, which the tunnel cannot reach"},
      {owner(),
       {{"op", "set_settings"}, {"dns", {"224.0.0.251"}}},
       "224.0.0.251 is a multicast address, not a DNS server"},
      {owner(),
       {{"op", "set_settings"}, {"dns", {"255.255.255.255"}}},
       "255.255.255.255 is the broadcast address, not a DNS server"},
      {owner(),
       {{"op", "set_settings"}, {"dns", {"1.1.1.1"}}, {"transports", {"tcp"}}},
       "transports are udp and tls"},
      {owner(),
       {{"op", "add_admin"}, {"root", "zoo zoo"}, {"admin", key("new")}},
       "those words are not this network's recovery key"},
      {owner(), {{"op", "add_admin"}, {"root", root}, {"admin", "klvadmin1:!"}}, "the admin code is damaged"},
      {owner(),
       {{"op", "add_admin"}, {"root", root}, {"admin", key("ann")}},
       "the network refused this admin key (is it a device key?)"},
      {owner(),
       {{"op", "remove_admin"}, {"root", root}, {"admin", key("new")}},
       "could not remove that admin"},
      {guest(), {{"op", "served_networks"}}, "only admins can manage sharing"},
      {owner(), {{"op", "share_node"}, {"node", key("ann")}}, "unknown server"},
  };
  for (auto [caller, request, sentence] : cases)
    EXPECT_EQ(caller.send(request), (Json{{"ok", false}, {"error", sentence}})) << request;
}

TEST_F(Api, ShowsAGuestOnlyItsOwnCorner) {
  const Json summary = guest().send({{"op", "summary"}, {"admin_secret", secret("admin")}});
  EXPECT_THAT(column(summary["nodes"], "name"), ElementsAre("second"));
  EXPECT_THAT(column(summary["devices"], "name"), ElementsAre("laptop", "guest"));
  EXPECT_THAT(column(summary["devices"], "role"), ElementsAre("member", "guest"));
  EXPECT_EQ(summary["devices"][0].size(), 5);
  for (const char* list : {"users", "invites", "admins"}) EXPECT_EQ(summary[list], Json::array()) << list;
  EXPECT_EQ(summary["i_am_admin"], false);
  EXPECT_EQ(summary["full"], false);
}

TEST_F(Api, GivesEachDeviceTheNamesThatItMayOpen) {
  const auto set = [&](const char* name, const char* target, bool guests,
                       std::optional<std::vector<UserId>> access) {
    story.sign("admin", SetName{name, Story::key(target), {{80, 8000}}, access, guests});
  };
  set("all", "laptop", true, {});
  set("members", "laptop", false, {});
  set("mine", "laptop", false, {{story.user("laptop")}});
  set("beyond-reach", "ann", true, {});

  const auto table = [](Caller caller) {
    std::vector<std::string> names;
    const std::string text = caller.send({{"op", "names"}})["table"];
    for (const auto entry : split(text, ';')) names.emplace_back(split(entry, '=').front());
    return names;
  };
  EXPECT_THAT(table(owner()), ElementsAre("all", "beyond-reach", "members", "mine"));
  EXPECT_THAT(table(member()), ElementsAre("all", "beyond-reach", "members"));
  EXPECT_THAT(table(guest()), ElementsAre("all"));

  const Json names = owner().send({{"op", "names"}});
  EXPECT_THAT(column(names["serve"], "name"), ElementsAre("all", "members", "mine"));
  EXPECT_EQ(names["serve"][0]["allowed"].size(), 6);
  EXPECT_EQ(names["serve"][1]["allowed"].size(), 4);
  EXPECT_EQ(names["serve"][2]["allowed"], Json::array({names["my_ipv4"], names["my_ipv6"]}));
}

TEST_F(Api, LetsAMemberNameAndInviteItselfDespiteAnUnapprovedAdminKey) {
  Caller ann = member();
  EXPECT_EQ(ann.send({{"op", "set_name"}, {"name", "Ann"}, {"target", key("ann")}})["ok"], true);
  // As the app does while its request to become an admin waits for approval.
  const Json invite = {{"op", "create_invite"}, {"signer_key", secret("hopeful")}, {"role", "member"}};
  EXPECT_EQ(ann.send(invite)["node"], "node");

  const Json summary = ann.send({{"op", "summary"}});
  EXPECT_EQ(summary["invites"].back()["user"], "owner of ann");
  EXPECT_EQ(summary["invites"].back()["role"], "member");
  EXPECT_EQ(summary["i_am_admin"], false);
  EXPECT_EQ(summary["ignored"], 0);
  EXPECT_THAT(column(ann.send({{"op", "names"}})["names"], "name"), ElementsAre("ann"));
}

TEST_F(Api, BoundsAnInviteAndLimitsAGuestToItsOwnServer) {
  const auto invite = [&](Json terms) {
    Caller admin = owner();
    terms.update({{"op", "create_invite"}, {"signer_key", secret("admin")}, {"now", Story::now + 1}});
    admin.send(terms);
    return admin.send({{"op", "summary"}})["invites"].back();
  };
  const auto days = [](const Json& listed) {
    return (listed["expires"].get<UnixTime>() - Story::now) / 86400;
  };

  const Json plain = invite({{"role", "guest"}, {"node", key("second")}});
  EXPECT_EQ(plain["exits"], Json::array({"second"}));
  EXPECT_EQ(days(plain), 7);
  const Json least = invite({{"uses", 0}, {"days", 0}});
  EXPECT_EQ(least["uses"], 1);
  EXPECT_EQ(days(least), 1);
  const Json most = invite({{"uses", 5000}, {"days", 5000}});
  EXPECT_EQ(most["uses"], 1000);
  EXPECT_EQ(days(most), 365);
}

TEST(Config, KeepsTheOldestExitAsTheDefaultAndEveryValueOnItsLine) {
  const Json created =
      send({{"op", "create_network"}, {"name", "Home"}, {"owner", "Ann"}, {"device_name", "laptop"}});
  Caller owner(created);
  const Json asked = {{"op", "config"}, {"wg_private", created["wg_private"]}};
  EXPECT_EQ(owner.send(asked)["error"], "no exit node in the network yet");

  // Settings that are saved before there is a server must not leave the network without a disguise.
  owner.send({{"op", "set_settings"}, {"dns", {"09.9.9.009"}}, {"transports", {"tls"}}});
  EXPECT_EQ(owner.send({{"op", "summary"}})["settings"]["dns"], Json::array({"9.9.9.9"}));
  owner.send({{"op", "add_node"}, {"init", testing::init_of("first")}, {"name", "No #1"}});
  const std::string config = owner.send(asked)["config"];
  EXPECT_THAT(config, AllOf(HasSubstr("DNS = 9.9.9.9\n"), HasSubstr("H1 = "), HasSubstr("NodeAddress = "),
                            Not(HasSubstr("#"))));

  // As an earlier version may have stored them, before such servers were refused.
  auto log = Log::from_bytes(base64::decode(owner.base["copy"].get<std::string>()).value()).value();
  log.append(SecretKey::from_base64(created["admin_key"].get<std::string>()).value(),
             Settings{{"2001:db8::1", "9.9.9.9", "127.0.0.1"}, {"tls"}, log.state()->settings.obfuscation},
             Story::now + 1)
      .value();
  owner.base["copy"] = base64::encode(log.to_bytes());
  const Json old = owner.send(asked);
  EXPECT_EQ(old["config"], config);
  EXPECT_EQ(old["dns_left_out"], Json::array({"2001:db8::1", "127.0.0.1"}));
  EXPECT_FALSE(
      owner.send({{"op", "set_settings"}, {"dns", {"9.9.9.9"}}, {"transports", {"tls"}}}).contains("error"));
  EXPECT_FALSE(owner.send(asked).contains("dns_left_out"));

  for (const char* name : {"a", "b", "c", "d", "e", "f"})
    owner.send({{"op", "add_node"}, {"init", testing::init_of(name)}, {"name", name}});
  EXPECT_EQ(owner.send(asked)["config"], config);
  Json chosen = asked;
  chosen["node"] = key("d");
  EXPECT_THAT(owner.send(chosen)["config"].get<std::string>(), HasSubstr("Name = d\n"));
  chosen["node"] = key("gone");
  EXPECT_EQ(owner.send(chosen)["config"], config);
}

TEST(Sync, AsksEveryNodeAtOnceAndNamesEachThatFailed) {
  const Json created =
      send({{"op", "create_network"}, {"name", "Home"}, {"owner", "Ann"}, {"device_name", "laptop"}});
  Caller owner(created);
  const Json sync = {{"op", "sync"}, {"key", created["device_key"]}};
  EXPECT_EQ(owner.send(sync)["error"], "no node with a TLS endpoint");

  for (const char* name : {"first", "second", "third"})
    owner.send({{"op", "add_node"}, {"init", testing::init_of(name)}, {"name", name}});
  EXPECT_EQ(owner.send(sync)["error"],
            "first: Connection refused; second: Connection refused; third: Connection refused");
}

}  // namespace
}  // namespace klv::api
