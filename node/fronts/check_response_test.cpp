#include "node/fronts/check_response.h"

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"

namespace klv::check {
namespace {

using namespace klv::testing;
using ::testing::EndsWith;
using ::testing::HasSubstr;

const Exit berlin{"192.0.2.1", "DE", "Europe/Berlin"};

TEST(LeakCheck, RoutesByTheExactPathAlone) {
  for (const char* head : {"GET / HTTP/1.1\r\n\r\n", "POST /index.html?x\r\n\r\n", "GET\r\n\r\n", ""}) {
    EXPECT_THAT(respond(head, berlin), HasSubstr("<title>Kalvoren leak check</title>")) << head;
  }
  for (const char* head : {"GET /Info HTTP/1.1", "GET /info/ HTTP/1.1", "GET  / HTTP/1.1"}) {
    EXPECT_EQ(respond(head, berlin),
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\nnot found");
  }
}

TEST(LeakCheck, ReportsTheExitTheLanguagesAndTheZonesCountry) {
  const TempFolder folder;
  must(write_atomic(folder / "zones",
                    "#XX\t0\tEurope/Berlin\nDE\t0\tEurope/Berlin\tmost\nZZ\t0\tEtc/GMT+3\n"));
  const auto ask = [&](std::string_view head) { return respond(head, berlin, folder / "zones"); };

  EXPECT_THAT(ask("GET /info?x=1&tz&tz=Europe%2FBerlin HTTP/1.1\r\nAccept-Language : no\r\n"
                  "ACCEPT-LANGUAGE:  de-DE, \"<\\>\té \r\n\r\n"),
              EndsWith("\r\n\r\n"
                       R"({"ip":"192.0.2.1","country":"DE","timezone":"Europe/Berlin",)"
                       R"("accept_language":"de-DE, \"\u003c\\\u003e\u0009é","zone_country":"DE"})"));
  EXPECT_THAT(ask("GET /info?tz=Etc%2fGMT%2B3"), EndsWith(R"("zone_country":"ZZ"})"));
  EXPECT_THAT(ask("GET /info?tz=Mars%2"), EndsWith(R"("accept_language":"","zone_country":""})"));
}

}  // namespace
}  // namespace klv::check
