#include "node/fronts/tls_front.h"

#include <regex>
#include <thread>

#include "core/base/testing/results.h"
#include "core/base/testing/temp_folder.h"
#include "core/obfs/testing/samples.h"
#include "core/transport/pin.h"
#include "core/transport/shape.h"
#include "core/transport/testing/udp_peer.h"
#include "node/common/certificate.h"
#include "node/fronts/testing/tls_client.h"

namespace klv::tls_front {
namespace {

using namespace std::chrono_literals;
using namespace klv::testing;
using namespace transport;
using node::Task;
using ::testing::StartsWith;

const SocketAddress any_port = *SocketAddress::parse("127.0.0.1:0");

Task<> expect_no_end(Task<Result<>> task) { ADD_FAILURE() << error_of(co_await std::move(task)); }

/// Stands in for the agent: sends back all that it got, once the client has ended its sending.
Task<> echo(node::TcpStream stream) {
  Bytes all, piece(4096);
  while (const size_t count = (co_await stream.read_some(piece, node::never)).value_or(0)) {
    append(all, ByteView(piece).first(count));
  }
  std::ignore = co_await stream.write_all(all, node::never);
}

class TlsFrontTest : public ::testing::Test {
 protected:
  void start(const node::Limits& limits = {}) {
    auto listener = must(node::TcpListener::bind(any_port));
    front = listener.address();
    Config config{.tls = must(server_config(folder / "tls.crt", folder / "tls.key", folder.path())),
                  .tokens = {auth_token(sample_params(0)), token},
                  .upstream = wireguard.address(),
                  .agent = agent ? agent->address() : any_port,
                  .limits = limits};
    runtime.spawn(expect_no_end(run(runtime, std::move(listener), std::move(config))));
  }

  void start_agent() {
    agent = must(node::TcpListener::bind(any_port));
    runtime.spawn(
        expect_no_end(agent->accept_loop([&](auto stream) { runtime.spawn(echo(std::move(stream))); })));
  }

  TlsClient connect() { return must(TlsClient::connect(front, pin)); }

  TlsClient open_tunnel() {
    TlsClient client = connect();
    client.write(token);
    return client;
  }

  Bytes frames(const std::vector<Bytes>& payloads) {
    Bytes stream;
    for (const Bytes& payload : payloads) must(frame_codec::write(stream, shape::encode(payload, random)));
    return stream;
  }

  /// What the front sends a client, frame by frame however its records cut them: chaff is empty.
  class Payloads {
   public:
    explicit Payloads(TlsClient& client) : client_(client) {}

    Bytes next() {
      while (true) {
        if (const auto body = must(frames_.next())) {
          return copy_of(must(shape::decode(*body)).value_or(ByteView()));
        }
        record_ = client_.read_record();
        if (record_.empty()) throw std::runtime_error("the front closed the tunnel");
        frames_.feed(record_);
      }
    }

   private:
    TlsClient& client_;
    Bytes record_;
    frame_codec::Reader frames_;
  };

  const TempFolder folder;
  const Hash pin = must(node::write_self_signed("node.example", folder.path()));
  const Token token = auth_token(sample_params(1));
  FastRandom random;
  UdpPeer wireguard;
  SocketAddress front;
  std::optional<node::TcpListener> agent;
  node::Runtime runtime = must(node::Runtime::start(3));
};

TEST_F(TlsFrontTest, ATunnelLosesNothingWhereverItsRecordsAreCut) {
  start();
  std::vector<Bytes> messages{Bytes(148, 1), Bytes(2046, 2)};
  for (uint8_t i = 0; i < 100; ++i) messages.emplace_back(1400, i);
  Bytes stream = copy_of(token);
  append(stream, frames({{}}));
  append(stream, frames(messages));

  for (const size_t cut : {1, 31, 32, 33, 600, 16000}) {
    TlsClient client = connect();
    client.write(ByteView(stream).first(cut));
    client.write(ByteView(stream).subspan(cut));
    ASSERT_EQ(wireguard.receive(messages.size()), messages) << cut;

    wireguard.send(messages, wireguard.sender());
    Payloads payloads(client);
    for (const Bytes& message : messages) ASSERT_EQ(payloads.next(), message);
  }
}

TEST_F(TlsFrontTest, AClientThatDoesNotReadHoldsUpNeitherItsOwnSendingNorTheStream) {
  start();
  TlsClient client = open_tunnel();
  for (uint8_t round = 0; round < 250; ++round) {
    client.write(frames({{round}}));
    ASSERT_EQ(wireguard.receive()[0], Bytes{round});
    wireguard.send(std::vector(40, Bytes(1400, round)), wireguard.sender());
  }
  Payloads payloads(client);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(payloads.next(), Bytes(1400, i / 40));
}

TEST_F(TlsFrontTest, ABadFrameEndsTheTunnelAfterThoseBeforeIt) {
  start();
  for (const Bytes& bad : {Bytes{8, 1}, Bytes{0, 3, 0, 2, 9}, Bytes{0, 0}}) {
    TlsClient client = open_tunnel();
    Bytes stream = frames({{7}});
    append(stream, bad);
    client.write(stream);
    EXPECT_EQ(wireguard.receive()[0], Bytes{7});
    EXPECT_EQ(client.read_to_end(), "");
  }
}

TEST_F(TlsFrontTest, ADatagramThatNoFrameCanCarryEndsTheTunnel) {
  start();
  TlsClient client = open_tunnel();
  client.write(frames({{7}}));
  wireguard.receive();
  wireguard.send({Bytes(2047)}, wireguard.sender());
  EXPECT_EQ(client.read_to_end(), "");
}

TEST_F(TlsFrontTest, ChaffFillsSilenceAndKeepsATunnelAlive) {
  constexpr auto silence = 2s;
  start({.client_silence = silence, .min_chaff_pause = 10ms, .max_chaff_pause = 20ms});
  TlsClient talking = open_tunnel(), silent = open_tunnel();
  Payloads from_node(talking);
  for (const node::Instant end = node::after(silence + 500ms); node::Clock::now() < end;) {
    ASSERT_EQ(from_node.next(), Bytes());
    talking.write(frames({{}}));
  }
  EXPECT_NE(silent.read_to_end(), "");
}

TEST_F(TlsFrontTest, StrangersGetAWebServersErrorPages) {
  start();
  const std::pair<std::string, std::string> cases[] = {
      {"GET /\r\n\r\n", "404"},
      {"OPTIONS * HTTP/1.1\r\nHost: node.example\r\n\r\n", "404"},
      {"POST /_klv/ HTTP/1.1\r\nAgent: is down\r\n\r\n", "404"},
      {"GET /" + std::string(16379, 'a'), "404"},
      {"PROPFIND / HTTP/1.1\r\n\r\n", "400"},
      {"get / HTTP/1.1\r\n\r\n", "400"},
      {"GO / HTTP/1.1\r\n\r\n", "400"},
      {"GET\r\n\r\n", "400"},
      {std::string(text_of(auth_token(sample_params(2)))) + "\r\n\r\n", "400"},
  };
  for (const auto& [request, status] : cases) {
    TlsClient client = connect();
    client.write(request);
    EXPECT_THAT(client.read_to_end(), StartsWith("HTTP/1.1 " + status)) << request.substr(0, 40);
  }
}

TEST_F(TlsFrontTest, AStrangerWhoRenegotiatesIsNotReadAnyFurther) {
  start({.sniffing = 1h});
  TlsClient client = must(TlsClient::connect(front, pin, {.tls_1_2 = true}));
  client.renegotiate();
  EXPECT_EQ(client.read_to_end(), "");
}

TEST_F(TlsFrontTest, OnlyTheAgentsRequestsPassThroughAndOnlyTheFrontNamesTheirClient) {
  start_agent();
  start();
  Bytes body(3 << 20);
  random.fill(body);
  const std::string length = fmt::format("Content-Length: {}\r\n\r\n", body.size());
  TlsClient client = connect();
  client.write("PUT /_klv/x HTTP/1.1\r\nx-klv-client: 203.0.113.9\r\n" + length);
  client.write(body);
  client.close();
  const std::string passed = "PUT /_klv/x HTTP/1.1\r\nX-Klv-Client: 127.0.0.1\r\n" + length;
  EXPECT_TRUE(client.read_to_end() == passed + std::string(text_of(body)));

  const std::pair<std::string_view, std::string_view> others[] = {
      {"GET /_klv HTTP/1.1\r\n\r\n", "404"},
      {"GET  /_klv/\r\n\r\n", "404"},
      {"GET\r\nX /_klv/\r\n\r\n", "400"},
      // The web server would refuse these methods on any path, so the agent's must get the same page.
      {"get /_klv/x HTTP/1.1\r\n\r\n", "400"},
      {"PROPFIND /_klv/x HTTP/1.1\r\n\r\n", "400"},
  };
  for (const auto& [other, status] : others) {
    client = connect();
    client.write(other);
    EXPECT_THAT(client.read_to_end(), StartsWith(fmt::format("HTTP/1.1 {}", status))) << other;
  }
}

TEST_F(TlsFrontTest, AnUnfinishedRequestGetsTheSamePageUnderTheAgentsPathsAsElsewhere) {
  start_agent();
  start({.web_exchange = 500ms, .pass_through = 2s});
  const auto requests = [](std::string_view path) {
    const std::string head = fmt::format("POST {} HTTP/1.1\r\nHost: node.example\r\n", path);
    std::string full_head = head + "X: ";
    full_head.resize(16384, 'x');
    return std::vector<std::string>{
        head,
        full_head,
        head + "Content-Length: 10\r\n\r\n12345",
        head + "Content-Length: 16777217\r\n\r\n",
        head + "No colon\r\nContent-Length: 10\r\n\r\n",
    };
  };
  const auto page = [&](const std::string& request) {
    TlsClient client = connect();
    client.write(request);
    static const std::regex date("\r\nDate: [^\r]*");
    return std::regex_replace(client.read_to_end(), date, "");
  };

  const std::vector<std::string> agents = requests("/_klv/x"), others = requests("/x");
  for (size_t i = 0; i < agents.size(); ++i) {
    const std::string answer = page(agents[i]);
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 404 Not Found")) << agents[i].substr(0, 60);
    EXPECT_EQ(answer, page(others[i])) << agents[i].substr(0, 60);
  }
}

TEST_F(TlsFrontTest, NoStageWaitsForEver) {
  start_agent();
  start({.handshake = 2s, .sniffing = 2s, .web_exchange = 2s, .pass_through = 2s});
  const UniqueFd before_hello = connect_tcp(front);
  TlsClient undecided = connect(), in_head = connect(), passed = connect();
  undecided.write("GET / HTTP/1.1\r\n");
  in_head.write("GET / HTTP/1.1\r\nHost: node.example\r\n");
  passed.write("GET /_klv/ HTTP/1.1\r\n\r\n");

  EXPECT_EQ(must(read_to_end(before_hello.get())), Bytes());
  EXPECT_EQ(undecided.read_to_end(), "");
  EXPECT_THAT(in_head.read_to_end(), StartsWith("HTTP/1.1 404"));
  EXPECT_EQ(passed.read_to_end(), "");
}

TEST_F(TlsFrontTest, AHeadMustEndWithinItsTimeHoweverItsBytesTrickleIn) {
  start({.web_exchange = 1s, .head = 2s});
  TlsClient client = connect();
  client.write("GET / HTTP/1.1\r\n");
  // Each byte comes well within the time for one read; without a bound on the whole, this goes on.
  bool answered = false;
  for (int byte = 0; byte < 60 && !answered; ++byte) {
    client.write("x");
    answered = client.answers_within(300ms);
  }
  ASSERT_TRUE(answered);
  EXPECT_THAT(client.read_to_end(), StartsWith("HTTP/1.1 404"));
}

TEST_F(TlsFrontTest, StrangersWhoHoldHeadsOpenGiveWayToTheNextClient) {
  start({.tls_connections = 4, .unproven_per_address = 10});
  std::vector<TlsClient> crowd;
  for (int i = 0; i < 4; ++i) {
    crowd.push_back(connect());
    crowd.back().write("GET / HTTP/1.1\r\n");
  }
  // The oldest head goes for each newcomer, and a tunnel, once it shows its token, keeps its place.
  TlsClient tunnel = open_tunnel();
  tunnel.write(frames({{7}}));
  EXPECT_EQ(wireguard.receive()[0], Bytes{7});
  EXPECT_EQ(crowd[0].read_to_end(), "");

  TlsClient web = connect();
  web.write("GET / HTTP/1.1\r\n\r\n");
  EXPECT_THAT(web.read_to_end(), StartsWith("HTTP/1.1 404"));
  EXPECT_EQ(crowd[1].read_to_end(), "");
  tunnel.write(frames({{8}}));
  EXPECT_EQ(wireguard.receive()[0], Bytes{8});
  EXPECT_FALSE(crowd[2].answers_within(100ms));
}

TEST_F(TlsFrontTest, OneAddressHoldsOnlySoManyConnectionsThatShowNoToken) {
  start({.unproven_per_address = 3});
  std::vector<TlsClient> crowd;
  for (int i = 0; i < 4; ++i) crowd.push_back(connect());
  EXPECT_EQ(crowd[0].read_to_end(), "");
  EXPECT_FALSE(crowd[1].answers_within(100ms));
}

TEST_F(TlsFrontTest, BeyondTheLimitConnectionsAreClosedUntilOneEnds) {
  start({.tls_connections = 2});
  TlsClient first = open_tunnel(), second = open_tunnel();
  // Shown to be tunnels, which no newcomer displaces.
  for (TlsClient* client : {&first, &second}) {
    client->write(frames({{1}}));
    wireguard.receive();
  }
  EXPECT_FALSE(TlsClient::connect(front, pin));
  first.close();
  for (const node::Instant limit = node::after(30s); !TlsClient::connect(front, pin);) {
    ASSERT_LT(node::Clock::now(), limit);
    std::this_thread::sleep_for(5ms);
  }
}

TEST_F(TlsFrontTest, EitherFormOfPinIsAcceptedAndNoOther) {
  start();
  const auto chain = must(node::pem::certificates(must(read_text(folder / "tls.crt"))));
  EXPECT_TRUE(TlsClient::connect(front, cert_pin(to_der(*chain[0]))));
  EXPECT_EQ(error_of(TlsClient::connect(front, Hash())), "certificate verify failed");
}

TEST_F(TlsFrontTest, OnlyAValidationOfItsNameGetsTheChallengeCertificate) {
  const Hash challenge = must(node::write_self_signed("a.example", folder / "made"));
  const std::string file =
      must(read_text(folder / "made/tls.crt")) + must(read_text(folder / "made/tls.key"));
  for (const char* name : {"a.example.pem", "made/b.pem", "a..b.pem"})
    must(write_atomic(folder / name, file));
  start();

  const std::string acme = "\12acme-tls/1";
  EXPECT_EQ(must(TlsClient::connect(front, challenge, {"a.example", acme})).protocol(), "acme-tls/1");
  EXPECT_EQ(must(TlsClient::connect(front, pin, {"a.example", "\2h2\10http/1.1"})).protocol(), "http/1.1");
  EXPECT_EQ(error_of(TlsClient::connect(front, pin, {"", "\2h2"})), "tlsv1 alert no application protocol");
  for (const char* name : {"", "b.example", "made/b", "a..b"}) {
    EXPECT_EQ(error_of(TlsClient::connect(front, challenge, {name, acme})), "sslv3 alert handshake failure");
  }
}

TEST_F(TlsFrontTest, FilesThatDoNotMakeACertifiedKeyStopTheStart) {
  must(node::write_self_signed("node.example", folder / "other"));
  must(write_atomic(folder / "broken", "-----BEGIN CERTIFICATE-----\nAAAA\n"));
  EXPECT_FALSE(server_config(folder / "tls.crt", folder / "other/tls.key"));
  EXPECT_FALSE(server_config(folder / "tls.key", folder / "tls.key"));
  EXPECT_FALSE(server_config(folder / "broken", folder / "tls.key"));
  EXPECT_EQ(error_of(server_config(folder / "tls.crt", folder / "tls.crt")),
            fmt::format("read {}: no usable private key", folder / "tls.crt"));
}

}  // namespace
}  // namespace klv::tls_front
