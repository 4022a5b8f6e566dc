/*
 * Checks the bypass rules through the routes they yield for one fixed tunnel. `routesOf` flattens
 * the four route lists into texts, so that a case can state its whole outcome in one line.
 */
#include "apps/tunnel/bypass.h"

#include <gtest/gtest.h>

namespace klv::tunnel {
namespace {

using Texts = std::vector<std::string>;

// The order is fixed: IPv4 routes, IPv6 routes, then the carved-out ones with "inside " in front,
// IPv4 before IPv6. Expected texts depend on it.
Texts routesOf(const Bypass& bypass) {
  const auto tunnel =
      TunnelFields::fromConfig("Address=10.7.0.5/32\nEndpoint=h\nDNS=001.1.1.1, 2606:4700:0::1");
  const auto [ipv4, ipv6, insideIpv4, insideIpv6] = bypass.routes(*tunnel);
  Texts texts;
  for (const Subnet4 route : ipv4) texts.push_back(route.to_string());
  for (const auto& [network, prefix] : ipv6) texts.push_back(fmt::format("{}/{}", network, prefix));
  for (const Subnet4 route : insideIpv4) texts.push_back("inside " + route.to_string());
  for (const auto& [network, prefix] : insideIpv6)
    texts.push_back(fmt::format("inside {}/{}", network, prefix));
  return texts;
}

TEST(Bypass, TellsAddressesFromDomains) {
  const std::pair<std::string, std::string> cases[]{{"1.2.3.4", "1.2.3.4/32"},
                                                    {"/11.1.2.3/8", "11.0.0.0/8"},
                                                    {"010.0.0.1", "10.0.0.1/32"},
                                                    {"200.2.3.4/0", "128.0.0.0/1"},
                                                    {"1.2.3.4/40", "1.2.3.4/32"},
                                                    {"1.2.3.4/x", "1.2.3.4/32"},
                                                    {"2001:db8::1/200", "2001:db8::1/128"},
                                                    {"2001:dbf::1/29", "2001:db8::/29"},
                                                    {"example.com", "domain"},
                                                    {"1.2.3.4.example.com", "domain"},
                                                    {"1.2.3.256", "domain"},
                                                    {"example.com:443", ""},
                                                    {"printer", ""},
                                                    {"/", ""},
                                                    {"", ""}};
  for (const auto& [rule, expected] : cases) {
    Bypass bypass;
    bypass.setRules({rule});
    Texts found = routesOf(bypass);
    // The domain must come back exactly as the rule was written.
    if (bypass.domains() == Texts{rule}) found.emplace_back("domain");
    EXPECT_EQ(fmt::to_string(fmt::join(found, " ")), expected) << rule;
  }
}

TEST(Bypass, KeepsWhatItLearnedWhileTheDomainsStay) {
  Bypass bypass;
  EXPECT_TRUE(bypass.setRules({"a.example"}));
  Texts many;
  for (uint32_t index = 0; index < 300; ++index) many.push_back(Ipv4(0x05000000 + index).to_string());
  EXPECT_TRUE(bypass.learn(many));
  EXPECT_FALSE(bypass.learn(many));

  // An added address rule leaves the list of domains as it was, hence false.
  EXPECT_FALSE(bypass.setRules({"9.9.9.9", "a.example"}));
  EXPECT_EQ(routesOf(bypass).size(), 1 + 256);
  EXPECT_TRUE(bypass.setRules({"9.9.9.9", "b.example"}));
  // With the domain replaced, only the address rule is left.
  EXPECT_EQ(routesOf(bypass), Texts{"9.9.9.9/32"});
}

TEST(Bypass, NeverLearnsTheDnsServersOrThePrivateNetwork) {
  Bypass bypass;
  bypass.learn(Texts{"1.1.1.1", "10.7.200.1", "10.8.0.1", "2606:4700::2"});
  EXPECT_EQ(routesOf(bypass), (Texts{"10.8.0.1/32", "2606:4700::2/128"}));
}

// The tunnel's network is 10.7.0.0/16, and its DNS server is 1.1.1.1: the IPv6 one is left out.
TEST(Bypass, NoRuleTakesTheDnsServersOrThePrivateNetworkOutside) {
  const std::pair<Texts, std::string> cases[]{
      {{"10.0.0.0/8"}, "10.0.0.0/8 inside 10.7.0.0/16"},
      {{"1.1.0.0/16"}, "1.1.0.0/16 inside 1.1.1.1/32"},
      {{"0.0.0.0/1", "10.0.0.0/8"}, "0.0.0.0/1 10.0.0.0/8 inside 10.7.0.0/16 inside 1.1.1.1/32"},
      {{"10.7.3.0/24", "10.7.0.0/16", "1.1.1.1"}, ""},
      {{"1.1.1.2"}, "1.1.1.2/32"},
      {{"2606:4700::/32"}, "2606:4700::/32"},
  };
  for (const auto& [rules, expected] : cases) {
    Bypass bypass;
    bypass.setRules(rules);
    EXPECT_EQ(fmt::to_string(fmt::join(routesOf(bypass), " ")), expected) << rules.front();
  }
}

}  // namespace
}  // namespace klv::tunnel
