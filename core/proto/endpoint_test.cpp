/*
 * Feeds literal endpoint lists and host names to the endpoint functions and compares the exact
 * text that comes back.
 */
#include "core/proto/endpoint.h"

#include <gtest/gtest.h>

namespace klv::proto {
namespace {

TEST(Endpoint, TheSchemeOrElseThePortTellsTheFront) {
  const struct {
    std::vector<std::string> endpoints;
    std::string tls, udp;
  } cases[] = {
      {{"203.0.113.5:51821", "203.0.113.5:443"}, "203.0.113.5:443", "203.0.113.5:51821"},
      {{"a:8443"}, "", "a:8443"},
      {{"udp://a:443", "tls://b:8443", "c:443"}, "b:8443", "a:443"},
      {{"a", "a:65536", "tls://a:x", "b:+443"}, "b:443", ""},
      {{"[2001:db8::1]:443", "2001:db8::1:7"}, "[2001:db8::1]:443", "[2001:db8::1]:7"},
  };
  // An absent endpoint prints as empty text, so one comparison serves for both found and not
  // found.
  const auto text = [](const auto& endpoint) { return endpoint ? endpoint->to_string() : ""; };
  // In the fourth row the first three entries have no port, one past 65535 and one that is no
  // number. They are skipped, and "b:+443" is still found.
  for (const auto& [endpoints, tls, udp] : cases) {
    EXPECT_EQ(text(tls_endpoint(endpoints)), tls);
    EXPECT_EQ(text(udp_endpoint(endpoints)), udp);
  }
}

TEST(Endpoint, OnlyAnIpv4AddressGetsAWildcardName) {
  EXPECT_EQ(server_name("192.0.2.7"), "192-0-2-7.sslip.io");
  EXPECT_EQ(server_name("node.example"), "node.example");
  EXPECT_EQ(server_name("2001:db8::1"), "2001:db8::1");
}

}  // namespace
}  // namespace klv::proto
