#include "apps/desktop/model/names/head.h"

#include <gtest/gtest.h>

#include "apps/desktop/model/names/testing/client_hello.h"

namespace klv::app {
namespace {

using testing::clientHello;

TEST(Head, FindsTheHostOfARequest) {
  const struct {
    std::string_view received;
    std::optional<std::string> host;
    bool ended = true;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: Wiki.internal:8080\r\n\r\n", "wiki.internal"},
      {"GET / HTTP/1.1\nHostname: a\n host :\t\xa0wiki \nHost: second\n\n", "wiki"},
      {"GET / HTTP/1.1\r\nHost:\r\n::Host: :wiki\r\n\r\n", "wiki"},
      {"GET / HTTP/1.1\r\nHost:  \r\n\r\n", ""},
      {"GET / HTTP/1.1\r\nHost: [::1]:80\r\n\r\n", "["},
      // A line ends at Latin-1's next line, 0x85, too.
      {"GET / HTTP/1.1\r\nHost:\x85wiki\r\n\r\n", std::nullopt},
      {"GET / HTTP/1.1\r\nHost: \xa0\xe9\xa0\r\n\r\n", "\xe9"},
      {"GET / HTTP/1.1\r\nHost: wiki\r\n", std::nullopt, false},
      {"POST / HTTP/1.0\r\n\r\nHost: in-the-body\r\n\r\n", std::nullopt},
      {"", std::nullopt, false},
  };
  for (const auto& [received, host, ended] : cases) {
    EXPECT_EQ(sniffHost(bytes_of(received)), host) << received;
    EXPECT_EQ(headHasEnded(bytes_of(received)), ended) << received;
  }

  const std::string overlong =
      "GET / HTTP/1.1\r\nHost: wiki\r\nX: " + std::string(maxHeadSize, 'x') + "\r\n\r\n";
  EXPECT_EQ(sniffHost(bytes_of(overlong)), std::nullopt);
  EXPECT_TRUE(headHasEnded(bytes_of(overlong)));
}

TEST(Head, FindsTheServerNameOnceAllOfItHasCome) {
  const std::string_view name = "App.Example.internal";
  const Bytes hello = clientHello(name);
  const size_t nameEnd = text_of(hello).find(name) + name.size();
  for (size_t size = 0; size <= hello.size(); ++size) {
    const ByteView received = ByteView(hello).first(size);
    EXPECT_EQ(sniffHost(received).value_or("(none)"), size >= nameEnd ? "app.example.internal" : "(none)")
        << size;
    EXPECT_EQ(headHasEnded(received), size == hello.size()) << size;
  }
}

TEST(Head, GivesUpOnAHandshakeThatNamesNoHost) {
  Bytes serverHello = clientHello("app");
  serverHello[5] = 2;
  for (const Bytes& hello : {clientHello(std::nullopt), clientHello("caf\xe9"), serverHello}) {
    EXPECT_EQ(sniffHost(hello), std::nullopt);
    EXPECT_TRUE(headHasEnded(hello));
  }
}

}  // namespace
}  // namespace klv::app
