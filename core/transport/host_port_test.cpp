#include "core/transport/host_port.h"

#include "core/base/testing/results.h"

namespace klv::transport {
namespace {

TEST(HostPort, AddressesAndNamesSurviveTheirText) {
  for (const std::string text : {"0.0.0.0:443", "192.0.2.7:65535", "[2001:db8::1]:0"}) {
    EXPECT_EQ(SocketAddress::parse(text).value().to_string(), text);
  }
  EXPECT_EQ(HostPort::parse("node.example:443"), (HostPort{"node.example", 443}));
  EXPECT_FALSE(SocketAddress::parse("localhost:443"));

  for (const char* text :
       {"", "a", ":1", "a:", "a:65536", "a:-1", "::1:443", "[a]:1", "[1.2.3.4]:1", "a b:1"}) {
    EXPECT_FALSE(HostPort::parse(text)) << text;
  }
}

TEST(HostPort, ResolvesWithItsPort) {
  EXPECT_THAT(testing::must(HostPort{"localhost", 443}.resolve()),
              ::testing::Contains(*SocketAddress::parse("127.0.0.1:443")));
}

}  // namespace
}  // namespace klv::transport
