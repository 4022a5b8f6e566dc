#include "core/engine/dns.h"

#include <fmt/ranges.h>
#include <gmock/gmock.h>

#include "core/base/checksum.h"
#include "core/base/text.h"
#include "core/engine/bypass_learner.h"
#include "core/engine/ip_packet.h"
#include "core/engine/name_answers.h"
#include "core/engine/testing/dns_samples.h"

namespace klv::engine {
namespace {

using namespace testing;
using dns::Type;
using ::testing::ElementsAre;

Bytes with_question(const Bytes& name) {
  Bytes message = dns_query("x");
  message.resize(12);
  append(message, name);
  append(message, Bytes{0, 1, 0, 1});
  return message;
}

TEST(Dns, RefusesNamesThatLoopOrRunOver) {
  const std::string label(63, 'a');
  const Bytes cases[] = {
      with_question({0xc0, 12}),
      with_question({1, 'a', 0xc0, 12}),
      with_question({0xc0, 14, 0xc0, 12}),
      with_question({0xff, 0xff}),
      with_question({40, 'a'}),
      dns_query(label + "a"),
      dns_query(fmt::format("{0}.{0}.{0}.{0}", label)),
  };
  for (const Bytes& bytes : cases) EXPECT_FALSE(dns::Message::parse(bytes)) << hex::encode(bytes);
}

/// What becomes of a packet on its way out.
std::string fate(const Bytes& packet) {
  NameAnswers names;
  names.set_table(config::NamesTable::parse("wiki=10.0.0.7;a.b=10.0.0.8;internal=10.0.0.9"));
  std::vector<Bytes> replies;
  if (!names.intercept(Segment::of(packet).value(), replies)) return "leaves";
  const auto reply = dns::Message::parse(Segment::of(replies.at(0)).value().payload).value();
  return fmt::format("{:x} {:x}{}", reply.id, reply.flags,
                     reply.answers.empty() ? "" : " " + hex::encode(reply.answers[0].data));
}

TEST(NameAnswers, NoQueryUnderInternalLeaves) {
  Bytes two_questions = dns_query("example.com");
  two_questions[5] = 2;
  append(two_questions, ByteView(dns_query("wiki.internal")).subspan(12));
  Bytes first_fragment = to_server(dns_query("wiki.internal"));
  first_fragment[6] = 0x20;
  first_fragment[24] = 0x08;

  const std::pair<Bytes, std::string> cases[] = {
      {to_server(dns_query("WIKI.Internal")), "1234 8580 0a000007"},
      {to_server(dns_query("a.b.internal", Type::any)), "1234 8580 0a000008"},
      {first_fragment, "1234 8580 0a000007"},
      {to_server(dns_query("wiki.internal", Type::aaaa)), "1234 8580"},
      {to_server(dns_query("x.wiki.internal")), "1234 8583"},
      {to_server(dns_query("internal")), "1234 8583"},
      {to_server(two_questions), "1234 8581"},
      {to_server(dns_query("wiki.internal.example")), "leaves"},
      {to_server(dns_query("notinternal")), "leaves"},
      {to_server(dns_query("wiki.internal"), 5353), "leaves"},
      {to_server(dns_response("wiki.internal", {})), "leaves"},
  };
  for (const auto& [packet, expected] : cases) EXPECT_EQ(fate(packet), expected) << hex::encode(packet);
}

/// A learner with a clock of its own, and what it reported.
class Learner {
 public:
  explicit Learner(std::string_view domains) { list(domains); }

  void list(std::string_view domains) {
    learner_.set_domains(domains, [&](const std::string& addresses) { reports_.push_back(addresses); });
  }

  /// Into the tunnel.
  void send(const std::vector<Bytes>& packets) {
    for (const Bytes& packet : packets) learner_.note_query(Segment::of(packet).value());
  }
  void send_over_tcp(const Bytes& query) {
    const Bytes packet = tcp_to_server(1000, framed(query));
    learner_.note_query(Segment::of(packet).value(), query);
  }

  /// Out of the tunnel.
  std::vector<std::string> receive(const std::vector<Bytes>& packets) {
    learner_.inspect(std::vector<ByteView>(packets.begin(), packets.end()));
    return std::exchange(reports_, {});
  }

  BypassLearner::Uptime now{};

 private:
  BypassLearner learner_{[this] { return now; }};
  std::vector<std::string> reports_;
};

Bytes resolved(std::string_view name, uint16_t number, uint16_t port = dns::port) {
  return from_server(dns_response(name, {{"", Type::a, {192, 0, uint8_t(number >> 8), uint8_t(number)}}}),
                     port);
}

Bytes asked(std::string_view name, Type type = Type::a) { return to_server(dns_query(name, type)); }

/// A name as a record's data holds it, uncompressed.
Bytes wire_name(std::string_view name) {
  Bytes wire;
  for (const std::string_view label : split(name, '.')) {
    wire.push_back(label.size());
    append(wire, bytes_of(label));
  }
  wire.push_back(0);
  return wire;
}

SampleRecord alias(std::string name, std::string_view of) {
  return {std::move(name), Type::cname, wire_name(of)};
}

TEST(Bypass, OneReportHoldsABatchsNewAddressesOfListedDomains) {
  Learner learner(" Bank.Example.. ,, cdn.example");
  const Bytes v6 = copy_of(Ipv6::parse("2001:db8::1").value());
  const std::vector<Bytes> queries = {asked("WWW.bank.example"), asked("bank.example"),
                                      asked("notbank.example"), asked("shop.example")};
  const std::vector<Bytes> batch = {
      resolved("WWW.bank.example", 1),
      resolved("bank.example", 1),
      resolved("notbank.example", 2),
      resolved("bank.example", 3, 5353),
      from_server(dns_query("bank.example")),
      from_server(
          dns_response("shop.example", {alias("", "e.cdn.example"), {"e.cdn.example", Type::aaaa, v6}})),
  };
  learner.send(queries);
  EXPECT_THAT(learner.receive(batch), ElementsAre("192.0.0.1,2001:db8::1"));
  learner.send(queries);
  EXPECT_THAT(learner.receive(batch), ElementsAre());
  learner.list("bank.example");
  learner.send(queries);
  EXPECT_THAT(learner.receive(batch), ElementsAre("192.0.0.1"));
  learner.list("");
  learner.send(queries);
  EXPECT_THAT(learner.receive(batch), ElementsAre());
}

TEST(Bypass, OnlyTheAnswerToAQueryThatWentIntoTheTunnelTeaches) {
  const uint8_t client[] = {10, 0, 0, 2}, server[] = {1, 1, 1, 1}, other[] = {9, 9, 9, 9};
  const auto from = [&](ByteView source, uint16_t port, const Bytes& payload) {
    return udp_packet({Segment::Protocol::udp, source, client, dns::port, port, payload});
  };
  const Bytes answer = dns_response("bank.example", {{"", Type::a, {192, 0, 2, 1}}});
  Bytes other_id = answer;
  other_id[1] ^= 1;
  std::vector<Bytes> filling = {asked("bank.example")};
  for (size_t query = 0; query < BypassLearner::max_queries; ++query)
    filling.push_back(asked(fmt::format("{}.example", query)));

  struct Case {
    std::string_view what;
    std::vector<Bytes> sent;
    Bytes received;
    BypassLearner::Uptime delay{};
    bool teaches = false;
  };
  const Case cases[] = {
      {"the answer", {asked("bank.example")}, from(server, 4000, answer), {}, true},
      {"the answer, in other cases", {asked("BANK.example")}, from(server, 4000, answer), {}, true},
      {"the answer, just in time",
       {asked("bank.example")},
       from(server, 4000, answer),
       BypassLearner::answer_within - std::chrono::nanoseconds(1),
       true},
      {"nothing asked", {}, from(server, 4000, answer)},
      {"another name asked", {asked("other.example")}, from(server, 4000, answer)},
      {"another type asked", {asked("bank.example", Type::aaaa)}, from(server, 4000, answer)},
      {"another id", {asked("bank.example")}, from(server, 4000, other_id)},
      {"another server", {asked("bank.example")}, from(other, 4000, answer)},
      {"another port", {asked("bank.example")}, from(server, 4001, answer)},
      {"too late", {asked("bank.example")}, from(server, 4000, answer), BypassLearner::answer_within},
      {"asked before the table filled up", filling, from(server, 4000, answer)},
  };
  for (const Case& test : cases) {
    Learner learner("bank.example");
    learner.send(test.sent);
    learner.now += test.delay;
    EXPECT_EQ(learner.receive({test.received}).size(), test.teaches) << test.what;
  }

  Learner learner("bank.example");
  learner.send({asked("bank.example")});
  EXPECT_THAT(learner.receive({from(server, 4000, answer), from(server, 4000, answer)}),
              ElementsAre("192.0.2.1"));
  learner.list("bank.example");
  EXPECT_THAT(learner.receive({from(server, 4000, answer)}), ElementsAre()) << "a query is answered once";
}

TEST(Bypass, AnAnswerTeachesOnlyTheAddressesOfTheNameAskedAndItsAliases) {
  const Bytes pointer_to_question = {0xc0, 12};
  struct Case {
    std::string_view what;
    std::string asked;
    std::vector<SampleRecord> answers;
    std::string taught;
  };
  const Case cases[] = {
      {"a record of another name",
       "bank.example",
       {{"", Type::a, {192, 0, 2, 1}}, {"unrelated.test", Type::a, {198, 51, 100, 9}}},
       "192.0.2.1"},
      {"another name under the domain", "bank.example", {{"www.bank.example", Type::a, {192, 0, 2, 2}}}, ""},
      {"an alias outside the domain",
       "www.bank.example",
       {alias("", "edge.cdn.test"),
        {"edge.cdn.test", Type::a, {192, 0, 2, 3}},
        {"other.test", Type::a, {192, 0, 2, 4}}},
       "192.0.2.3"},
      {"an alias that leads into the domain",
       "shop.test",
       {{"", Type::a, {192, 0, 2, 5}},
        alias("", "pay.bank.example"),
        {"pay.bank.example", Type::a, {192, 0, 2, 6}}},
       "192.0.2.6"},
      {"an alias of another name",
       "bank.example",
       {alias("other.test", "bank.example"), {"other.test", Type::a, {192, 0, 2, 7}}},
       ""},
      {"an alias given by a pointer",
       "bank.example",
       {{"", Type::cname, pointer_to_question}, {"", Type::a, {192, 0, 2, 8}}},
       "192.0.2.8"},
      {"a loop of aliases",
       "bank.example",
       {alias("", "a.test"), alias("a.test", "bank.example"), {"a.test", Type::a, {192, 0, 2, 9}}},
       "192.0.2.9"},
      {"an alias that cannot be read",
       "bank.example",
       {{"", Type::cname, {5, 'a'}}, {"a", Type::a, {192, 0, 2, 10}}},
       ""},
  };
  for (const Case& test : cases) {
    Learner learner("bank.example");
    learner.send({asked(test.asked)});
    const auto reports = learner.receive({from_server(dns_response(test.asked, test.answers))});
    EXPECT_EQ(fmt::format("{}", fmt::join(reports, ";")), test.taught) << test.what;
  }
}

TEST(Bypass, AnswersOverTcpTeachOnceTheyAreWhole) {
  const Bytes answer = framed(dns_response("bank.example", {{"", Type::a, {192, 0, 2, 1}}}));
  const Bytes first(answer.begin(), answer.begin() + 20), rest(answer.begin() + 20, answer.end());
  const Bytes accepted = tcp_from_server(1999, {}, Segment::syn | Segment::ack);
  const auto at = [](uint32_t offset, const Bytes& payload) {
    return tcp_from_server(2000 + offset, payload);
  };

  struct Case {
    std::string_view what;
    std::vector<Bytes> received;
    bool teaches = false;
  };
  const Case cases[] = {
      {"in one segment", {accepted, at(0, answer)}, true},
      {"in two", {accepted, at(0, first), at(20, rest)}, true},
      {"in two, the second first", {accepted, at(20, rest), at(0, first)}, true},
      {"in two, with the first sent again", {accepted, at(0, first), at(0, first), at(20, rest)}, true},
      {"on a connection not seen to begin", {at(0, answer)}},
      {"at another place in the connection", {accepted, at(1, answer)}},
  };
  for (const Case& test : cases) {
    Learner learner("bank.example");
    learner.send_over_tcp(dns_query("bank.example"));
    size_t reports = 0;
    for (const Bytes& packet : test.received) reports += learner.receive({packet}).size();
    EXPECT_EQ(reports, test.teaches) << test.what;
  }

  Learner learner("bank.example");
  learner.send({asked("bank.example")});
  EXPECT_THAT(learner.receive({accepted, at(0, answer)}), ElementsAre()) << "asked over UDP";
}

TEST(Bypass, AListLearnsOnlySoMuch) {
  Learner learner("a");
  size_t reports = 0;
  for (uint16_t number = 0; number < 5000; ++number) {
    learner.send({asked("a")});
    reports += learner.receive({resolved("a", number)}).size();
  }
  EXPECT_EQ(reports, BypassLearner::max_addresses);
}

}  // namespace
}  // namespace klv::engine
