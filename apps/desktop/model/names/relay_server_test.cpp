/*
 * Runs a real RelayServer on a loopback port, with test sockets playing both the peers in front
 * and the apps behind it. The fixture's serve hands over the routes and a listening socket; a
 * Stream then connects as a chosen peer, and the app's Listener accepts what is relayed. A refusal
 * shows on both sides: the peer's stream ends without a byte, and no caller waits at the app.
 */
#include "apps/desktop/model/names/relay_server.h"

#include <sys/resource.h>

#include "apps/desktop/model/names/testing/client_hello.h"
#include "apps/desktop/model/names/testing/loopback.h"
#include "apps/desktop/support/testing/qt.h"

namespace klv::app {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// The whole 127 block is local on Linux, so binding to these gives distinct peers without any
// setup.
constexpr Ipv4 ann(127, 0, 0, 2), bob(127, 0, 0, 3), stranger(127, 0, 0, 4);

std::string request(const std::string& host) { return "GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n"; }

/// With a head timeout that no test outlasts, so that whatever is closed was closed for its own reason.
class Relays : public ::testing::Test {
 protected:
  void serve(std::vector<NameRoute> routes, std::chrono::milliseconds headTimeout = 1h,
             size_t connectionsPerPeer = 64, size_t connectionsInAll = 1000) {
    Listener front;
    port = front.port;
    server = *RelayServer::start(headTimeout, connectionsPerPeer, connectionsInAll);
    // Before adopt, since a connection that is accepted while the port has no routes would be
    // refused.
    server->setRoutes({{port, std::move(routes)}});
    ASSERT_TRUE(server->adopt(port, std::move(front.socket)));
  }

  Listener wiki, blog;
  const NameRoute wikiRoute{"wiki", wiki.port, {ann, bob}}, blogRoute{"blog", blog.port, {ann}};
  std::unique_ptr<RelayServer> server;
  uint16_t port = 0;
};

TEST_F(Relays, ALoneNameCarriesAnyProtocolPastAHalfCloseAndLeavesNothingOpen) {
  serve({wikiRoute});
  const size_t before = openDescriptors();
  {
    const Stream peer(port, ann), app = wiki.accept();
    // The app speaks first, which works only because a lone name needs no head.
    app.send("ready");
    EXPECT_EQ(peer.receive(5), "ready");
    peer.send("question").finishSending();
    EXPECT_EQ(app.receive(8), "question");
    EXPECT_TRUE(app.ends());
    app.send("answer").finishSending();
    EXPECT_EQ(peer.receive(6), "answer");
    EXPECT_TRUE(peer.ends());
  }
  // The relay's sockets close on the server's thread, some time after both ends are done.
  EXPECT_TRUE(eventually([&] { return openDescriptors() == before; }));
}

TEST_F(Relays, TheHeadChoosesTheAppAndReachesItUnchanged) {
  serve({wikiRoute, blogRoute});
  const std::pair<std::string, const Listener&> cases[] = {
      {request("BLOG.internal:80") + "body", blog},
      {request("wiki"), wiki},
      {std::string(text_of(clientHello("blog.internal"))), blog},
  };
  for (const auto& [sent, app] : cases) {
    const Stream peer(port, ann);
    // The first 20 characters of a request stop right after "Host", so a head that arrives in
    // pieces has to be joined before it can choose.
    peer.send(sent.substr(0, 20)).send(sent.substr(20));
    EXPECT_EQ(app.accept().receive(sent.size()), sent);
  }
}

TEST_F(Relays, ARefusedPeerIsClosedAtOnceWithoutAByte) {
  // The temporary listener is gone once serve returns, so the "down" route leads to a port where
  // nobody answers.
  serve({wikiRoute, blogRoute, {"down", Listener().port, {ann}}});
  const std::pair<Ipv4, std::string> cases[] = {
      {stranger, ""},
      {bob, request("blog.internal")},
      {ann, request("other.internal")},
      {ann, request("down.internal")},
      {ann, "GET / HTTP/1.0\r\n\r\n"},
      {ann, std::string(text_of(clientHello(std::nullopt)))},
      {ann, std::string(16'384, 'x')},
  };
  for (const auto& [from, sent] : cases)
    EXPECT_TRUE(Stream(port, from).send(sent).ends()) << sent.substr(0, 40);
  EXPECT_FALSE(wiki.hasCaller() || blog.hasCaller());
}

TEST_F(Relays, TheDeadlineIsOnTheHeadAlone) {
  serve({wikiRoute, blogRoute}, 1s);
  const Stream prompt(port, ann);
  prompt.send(request("wiki"));
  const Stream app = wiki.accept();

  // Takes the full second to end, by which time the older deadline of `prompt` would have struck
  // as well.
  EXPECT_TRUE(Stream(port, ann).send("GET / HT").ends());
  app.send("late");
  EXPECT_EQ(prompt.receive(4), "late");
}

TEST_F(Relays, APeerThatHoldsItsShareOfConnectionsCrowdsOutNobodyElse) {
  serve({wikiRoute}, 1h, 4);
  std::vector<Stream> crowd, apps;
  for (int i = 0; i < 4; ++i) {
    crowd.emplace_back(port, ann).send("hold");
    apps.push_back(wiki.accept());
  }
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(Stream(port, ann).ends());
  EXPECT_FALSE(wiki.hasCaller());

  const Stream other(port, bob);
  wiki.accept().send("served");
  EXPECT_EQ(other.receive(6), "served");

  // Once one of its relays has ended, the peer has room for another.
  crowd.pop_back();
  // The app's end must go too. The peer's end alone closes one direction, and the relay would keep
  // its place.
  apps.pop_back();
  std::optional<Stream> again;
  EXPECT_TRUE(eventually([&] {
    if (wiki.hasCaller()) return true;
    again.emplace(port, ann);
    return false;
  }));
}

TEST_F(Relays, PeersTogetherHoldNoMoreThanTheRoomOfTheWhole) {
  serve({wikiRoute}, 1h, 4, 6);
  std::vector<Stream> crowd, apps;
  for (const Ipv4 peer : {ann, ann, ann, ann, bob, bob}) {
    crowd.emplace_back(port, peer).send("hold");
    apps.push_back(wiki.accept());
  }
  // Bob is within his own share, but there is no room left.
  EXPECT_TRUE(Stream(port, bob).ends());
  EXPECT_FALSE(wiki.hasCaller());

  // Frees one of ann's places for bob: it is his third of four, and the sixth of six in all.
  crowd.erase(crowd.begin());
  apps.erase(apps.begin());
  std::optional<Stream> again;
  EXPECT_TRUE(eventually([&] {
    if (wiki.hasCaller()) return true;
    again.emplace(port, bob);
    return false;
  }));
}

TEST(RelayRoom, TheRestOfTheAppKeepsItsDescriptors) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  // Above 512, half of what is left: (1024 - 512) / 2 = 256 and (600 - 512) / 2 = 44. A limit of
  // 256 leaves nothing, so the minimum of 16 holds.
  const std::pair<rlim_t, size_t> cases[] = {{4096, 1792}, {1024, 256}, {600, 44}, {256, 16}};
  for (const auto& [soft, relays] : cases) {
    if (soft > before.rlim_max) continue;
    rlimit limit = before;
    // The hard limit stays as it was, so that the soft one can be raised again afterwards.
    limit.rlim_cur = soft;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(RelayServer::relaysWithinDescriptorLimit(), relays) << soft;
  }
  ::setrlimit(RLIMIT_NOFILE, &before);
}

TEST_F(Relays, ARevocationReachesOpenRelaysAndHeadsUnderWay) {
  serve({wikiRoute, {"blog", blog.port, {bob}}});
  const Stream undecided(port, bob), revoked(port, bob), kept(port, ann);
  revoked.send(request("wiki"));
  const Stream revokedApp = wiki.accept();
  kept.send(request("wiki"));
  const Stream keptApp = wiki.accept();

  server->setRoutes({{port, {{"wiki", wiki.port, {ann}}, {"blog", blog.port, {bob}}}}});
  EXPECT_TRUE(revoked.ends());
  // Bob may still use the blog, so the change left this stream open. Its head is then judged by
  // the new routes, where the wiki no longer allows him.
  EXPECT_TRUE(undecided.send(request("wiki")).ends());
  keptApp.send("still");
  EXPECT_EQ(kept.receive(5), "still");

  server->setRoutes({});
  EXPECT_TRUE(kept.ends());
  EXPECT_FALSE(Stream(port, ann));
}

}  // namespace
}  // namespace klv::app
