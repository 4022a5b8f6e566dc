#include "node/setup/acme/https.h"

#include "core/base/testing/results.h"

namespace klv::acme {
namespace {

using klv::testing::must;

TEST(Https, ABodyIsWholeOrRefused) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nchain", "chain"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nchai", std::nullopt},
      {"HTTP/1.1 204 No Content\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\n", std::nullopt},
      {chunked + "2\r\nch\r\nA;x=y\r\nain\r\nchain\r\n0\r\n\r\n", "chain\r\nchain"},
      {chunked + "2\r\nch\r\n", std::nullopt},
      {chunked + "ffffffffffffffff\r\nch\r\n0\r\n\r\n", std::nullopt},
  };
  for (const auto& [received, body] : cases) {
    const auto response = parse_response(received);
    EXPECT_EQ(response ? std::optional(std::string(text_of(response->body))) : std::nullopt, body)
        << received;
  }
}

TEST(Https, AnAddressFromTheAuthorityCannotLeaveTlsOrAddHeaders) {
  const Url url = must(Url::parse("https://ca.example:14000/order/1?a=b"));
  EXPECT_EQ(url.server, (transport::HostPort{"ca.example", 14000}));
  EXPECT_EQ(url.path, "/order/1?a=b");
  for (const char* text : {"http://ca.example/", "https://ca.example/a\r\nHost: b", "https:///a"}) {
    EXPECT_FALSE(Url::parse(text)) << text;
  }
}

}  // namespace
}  // namespace klv::acme
