/*
 * Checks the routes made for DNS servers that lie on a local network.
 */
#include "apps/tunnel/settings.h"

#include <gtest/gtest.h>

namespace klv::tunnel {
namespace {

TEST(Settings, ADnsServerOnALocalNetworkIsAskedThroughTheTunnel) {
  const auto fields =
      TunnelFields::fromConfig("Address=10.7.0.5/32\nEndpoint=h\nDNS=192.168.3.1, 1.1.1.1, 10.9.0.1");
  const std::vector<LocalNet> local{{*Subnet4::parse("192.168.3.0/24")}, {*Subnet4::parse("172.16.0.0/16")}};
  const auto made = settings(*fields, "h", local, {});
  std::vector<std::string> included;
  for (const Subnet4 route : made.ipv4.includedRoutes) included.push_back(route.to_string());
  EXPECT_EQ(included, (std::vector<std::string>{"0.0.0.0/0", "192.168.3.1/32"}));
  EXPECT_EQ(made.ipv4.excludedRoutes.front().to_string(), "192.168.3.0/24");
}

}  // namespace
}  // namespace klv::tunnel
