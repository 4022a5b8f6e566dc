/*
 * Checks how configuration texts are read into tunnel and TLS fields, and when a certificate
 * satisfies a pin. The first two tests are tables in which each reading is flattened to one line
 * and "none" stands for a refused text. The last one builds tiny certificates, so that serial and
 * key can vary one at a time.
 */
#include <gtest/gtest.h>

#include "apps/tunnel/tls_fields.h"
#include "apps/tunnel/tunnel_fields.h"
#include "core/base/testing/results.h"

namespace klv::tunnel {
namespace {

using klv::testing::must;

TEST(TunnelFields, AreReadLeniently) {
  const std::pair<std::string, std::string> cases[]{
      {"[Interface]\nAddress = 10.7.0.5/32 # mine\r\nDNS=10.7.0.1, 10.7.0.2\rENDPOINT = 203.0.113.7:51821",
       "10.7.0.5 203.0.113.7 10.7.0.1,10.7.0.2 10.7.0.0/16"},
      {"Address\u00a0=\u3000/10.7.1.5/24\u2028Endpoint=a=b:1\u0085DNS = ",
       "10.7.1.5 a=b 1.1.1.1 10.7.1.0/24"},
      {"Address=1.1.1.1\nAddress=10.7.0.5\nAddress=\nEndpoint=h\nDNS=a,, ,b", "10.7.0.5 h a,,b 10.7.0.0/16"},
      {"Address=10.7.0.5\nEndpoint=h\nDNS=2001:db8::1, 9.9.9.9", "10.7.0.5 h 9.9.9.9 10.7.0.0/16"},
      {"Address=10.7.0.5\nEndpoint=h\nDNS=2001:db8::1", "10.7.0.5 h 1.1.1.1 10.7.0.0/16"},
      {"Address=10.7.0.5\nAddress= \nEndpoint=h", "none"},
      {"# Address=10.7.0.5\nEndpoint=h", "none"},
      {"Address=10.7.0.5\nEndpoint=::", "none"}};
  for (const auto& [config, expected] : cases) {
    const auto read = TunnelFields::fromConfig(config);
    EXPECT_EQ(read ? fmt::format("{} {} {} {}", read->address, read->endpointHost, fmt::join(read->dns, ","),
                                 *read->network)
                   : "none",
              expected);
  }
}

TEST(TLSFields, NeedAllThreeKeys) {
  const std::string pin = "tlspin = " + base64::encode(Bytes(32, 1));
  const std::string whole = "TlsServerName = node.example\nTLSENDPOINT=203.0.113.7:8443\n" + pin + "\n";
  // The bad lines follow a good value and still yield "none", so there is no falling back to the
  // earlier one. In the final case the hash hides only the TlsServerName line, and the two other
  // keys are not enough.
  const std::pair<std::string, std::string> cases[]{
      {whole, "203.0.113.7 8443 node.example"},
      {whole + "TlsEndpoint = [2001:db8::1]:443", "[2001:db8::1] 443 node.example"},
      {whole + "TlsEndpoint = host", "none"},
      {whole + "TlsEndpoint = host:65536", "none"},
      {whole + "TlsEndpoint = host:https", "none"},
      {whole + "TlsPin = not base64", "none"},
      {whole + "TlsPin = " + base64::encode(Bytes(31)), "none"},
      {"#" + whole, "none"}};
  for (const auto& [config, expected] : cases) {
    const auto read = TLSFields::fromConfig(config);
    EXPECT_EQ(read ? fmt::format("{} {} {}", read->host, read->port, read->serverName) : "none", expected)
        << config;
  }
}

TEST(NodePin, MatchesTheCertificateOrItsKey) {
  const auto certificate = [](uint8_t serial, uint8_t key) {
    return Bytes{0x30, 16, 0x30, 14, 2, 1, serial, 0x30, 0, 0x30, 0, 0x30, 0, 0x30, 0, 0x30, 1, key};
  };
  const NodePin keyPin = NodePin::keyPin(certificate(1, 7)).value();
  EXPECT_TRUE(keyPin.matches(certificate(2, 7)));
  EXPECT_FALSE(keyPin.matches(certificate(1, 8)));

  // Three letters hold no key, so this match can come only from the digest of the whole input.
  const auto ofAbc =
      must(NodePin::from_hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_TRUE(ofAbc.matches(bytes_of("abc")));
  EXPECT_FALSE(ofAbc.matches(bytes_of("abd")));
}

}  // namespace
}  // namespace klv::tunnel
