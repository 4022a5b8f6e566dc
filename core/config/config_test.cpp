#include "core/base/testing/results.h"
#include "core/config/names_table.h"
#include "core/config/tunnel_config.h"

namespace klv::config {
namespace {

using namespace testing;

const std::string secret = base64::encode(Bytes(32, 0x5a));
const std::string key = base64::encode(Bytes(32, 0xfb));
const std::string least =
    fmt::format("privatekey={}\r\nADDRESS = 10.7.0.5 # mine\nPublicKey = {}\nEndpoint = node.example:51821\n",
                secret, key);

TEST(TunnelConfig, ReadsWhatItWrites) {
  FastRandom random;
  const std::string text = fmt::format(
      "[Interface]\nPrivateKey = {0}\nAddress = 10.7.0.5/24\nDNS = 1.1.1.1, 9.9.9.9\n{1}\n"
      "[Peer]\nName = Köln = 1\nCountry = DE\nTimeZone = Europe/Berlin\nPublicKey = {2}\n"
      "Endpoint = 203.0.113.7:51821\nTlsEndpoint = [2001:db8::1]:443\nTlsServerName = a.example\n"
      "TlsPin = {2}\nNodeAddress = 10.7.0.1\n",
      secret, obfs::Params::generate(random).to_text(), key);
  const auto config = must(TunnelConfig::parse(text));
  EXPECT_EQ(config.interface.address, Ipv4(10, 7, 0, 5));
  EXPECT_EQ(config.peer.tls->endpoint.host, "2001:db8::1");
  EXPECT_EQ(must(config.to_text()), text);
}

TEST(TunnelConfig, LeavesAnIpv6DnsServerOut) {
  EXPECT_EQ(must(TunnelConfig::parse(least + "DNS = 2001:db8::1, 9.9.9.9")).interface.dns,
            std::vector{Ipv4(9, 9, 9, 9)});
}

TEST(TunnelConfig, NeedsOnlyFourKeysAndAllOrNoneOfTheTlsLines) {
  const auto config = must(TunnelConfig::parse(least + "TlsEndpoint = a:443\nTlsServerName = a\n"));
  EXPECT_EQ(config.interface.prefix, 32);
  EXPECT_FALSE(config.interface.obfuscation);
  EXPECT_FALSE(config.peer.tls);
}

TEST(TunnelConfig, NamesTheBadKeyAndNeverAValue) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "missing `PrivateKey`"},
      {least.substr(0, least.find("Endpoint")), "missing `Endpoint`"},
      {least + "PrivateKey = " + secret.substr(4), "`PrivateKey` is not 32 bytes in base64"},
      {least + "Address = 10.7.0.5/33", "`Address` is not an IPv4 address"},
      {least + "DNS = 1.1.1.1, one", "`DNS` is not a list of IPv4 addresses"},
      {least + "Endpoint = a:65536", "`Endpoint` is not a host and a port"},
      {least + "TlsPin = AAAA", "`TlsPin` is not 32 bytes in base64"},
      {least + "Jc = 4", "missing `Jmin`"},
      {least + "PresharedKey = " + secret, "unknown key `PresharedKey`"},
      {least + secret, "unknown key"},
      {least + "[Other]", "a line is neither [Interface], [Peer] nor `key = value`"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(TunnelConfig::parse(text)), message);
}

TEST(TunnelConfig, AValueCannotAddALineOrAComment) {
  auto config = must(TunnelConfig::parse(least));
  config.peer.name = "Rack #2";
  EXPECT_EQ(must(TunnelConfig::parse(must(config.to_text()))).peer.name, "Rack ＃2");
  config.peer.name = "x\u2028DNS = 192.0.2.1";
  EXPECT_EQ(error_of(config.to_text()), "`Name` does not fit on a line");
}

TEST(NamesTable, KeepsTheEntriesThatItCanRead) {
  EXPECT_EQ(NamesTable::parse("Wiki = 10.0.0.2;;broken;=10.0.0.9;bad=10.0.0;a.b=10.0.0.3").to_text(),
            "a.b=10.0.0.3;wiki=10.0.0.2");
  EXPECT_TRUE(NamesTable::parse("").addresses.empty());
}

}  // namespace
}  // namespace klv::config
