/*
 * Checks how replies of the network core become typed values, and how those values are shortened
 * for display. `decoded` turns single quotes into double ones before parsing, so a test text can't
 * contain an apostrophe. The last test also asks the core itself for an example share code and
 * reads that code back.
 */
#include <QJsonDocument>

#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/support/testing/qt.h"

namespace klv::app {
namespace {

using testing::error_of;
using testing::must;

template <class T>
Result<T> decoded(QByteArray text) {
  return NetCore::decode<T>(QJsonDocument::fromJson(text.replace('\'', '"')).object());
}

TEST(Decoding, NeedsEveryRequiredFieldWithItsType) {
  const auto network = [](QByteArray rest) {
    return decoded<ServedNetwork>("{'network_id':'ab','name':'Home'" + rest + "}");
  };
  EXPECT_EQ(must(network(",'devices':0,'nodes':null,'other':1")), (ServedNetwork{"ab", "Home"}));
  // Missing, null, text and fraction all fail alike, and the error names the field.
  for (const char* rest : {"", ",'devices':null", ",'devices':'2'", ",'devices':1.5"})
    EXPECT_EQ(error_of(network(rest)), "bad reply: devices") << rest;
  EXPECT_EQ(error_of(network(",'devices':1,'since':-1")), "bad reply: since");
  // The error names the innermost field, not the path through `serve` and `ports`.
  EXPECT_EQ(
      error_of(decoded<NetNames>("{'names':[],'table':'','serve':[{'name':'a','ports':[{}],'allowed':[]}]}")),
      "bad reply: public");
}

TEST(NetNames, ReadsWhateverIsNoListOfPeopleAsEveryone) {
  const auto entry = [](QByteArray access) {
    return decoded<NetNames::Entry>(
        "{'name':'wiki','target':'k','target_is_me':true,'guests':false,'visible':true,"
        "'ports':[{'public':8080,'local':1},{'public':80,'local':2}]" +
        access + "}");
  };
  // An empty list still counts as a choice of people. In the last case the person without a name
  // is left out of the text.
  const std::pair<const char*, const char*> cases[] = {
      {",'access':'everyone'", "Everyone in the network"},
      {",'access':null", "Everyone in the network"},
      {",'access':[]", "Chosen people"},
      {",'access':[{'id':'1'},{'id':'2','name':'Ann'},{'id':'3','name':'Bea'}]", "Ann, Bea"}};
  for (const auto [access, text] : cases) EXPECT_EQ(must(entry(access)).access.text(), text);
  // The result is the local side of the pair with public port 80, though 8080 is listed first.
  EXPECT_EQ(must(entry(",'access':7")).webPort(), 2);
  EXPECT_FALSE(entry(""));
}

TEST(Views, ShortenHostsAndCodes) {
  EXPECT_EQ((NetSummary::Node{.endpoints = {"tls://203.0.113.5:443", "other:1"}}).host(), "203.0.113.5");
  EXPECT_EQ(NetSummary::Node().host(), "");
  EXPECT_EQ((ShareInfo{.operatorCode = "klvadmin1:a-b_cdefghij"}).operatorShort(), "ABCD-EFGH");
  // With fewer than eight characters left there is no dash.
  EXPECT_EQ((ShareInfo{.operatorCode = "ab_cde:"}).operatorShort(), "ABCDE");

  const QString code =
      must(NetCore::call({{"op", "example_share"}, {"country", "DE"}})).value("link").toString();
  EXPECT_EQ(NetworkStore::shareInfo(" " + code + "\n").value().flag(), "🇩🇪");
  EXPECT_FALSE(NetworkStore::shareInfo(code.chopped(4)));
  EXPECT_FALSE(NetworkStore::linkInfo(code));
}

}  // namespace
}  // namespace klv::app
