#include "core/engine/dns.h"

#include <gmock/gmock.h>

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
  if (!names.intercept(packet, replies)) return "leaves";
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

class Bypass : public ::testing::Test {
 protected:
  void list(std::string_view domains) {
    learner_.set_domains(domains, [&](const std::string& addresses) { reports_.push_back(addresses); });
  }

  std::vector<std::string> learn(const std::vector<Bytes>& packets) {
    learner_.inspect(std::vector<ByteView>(packets.begin(), packets.end()));
    return std::exchange(reports_, {});
  }

  static Bytes resolved(std::string_view name, uint16_t number, uint16_t port = dns::port) {
    return from_server(dns_response(name, {{"", Type::a, {192, 0, uint8_t(number >> 8), uint8_t(number)}}}),
                       port);
  }

 private:
  BypassLearner learner_;
  std::vector<std::string> reports_;
};

TEST_F(Bypass, OneReportHoldsABatchsNewAddressesOfListedDomains) {
  list(" Bank.Example.. ,, cdn.example");
  const Bytes v6 = copy_of(Ipv6::parse("2001:db8::1").value());
  const std::vector<Bytes> batch = {
      resolved("WWW.bank.example", 1),
      resolved("bank.example", 1),
      resolved("notbank.example", 2),
      resolved("bank.example", 3, 5353),
      from_server(dns_query("bank.example")),
      from_server(
          dns_response("shop.example", {{"", Type{5}, {1, 2, 3, 4}}, {"e.cdn.example", Type::aaaa, v6}})),
      from_server(dns_response("bank.example", {{"", Type::a, {1, 2, 3}}})),
  };
  EXPECT_THAT(learn(batch), ElementsAre("192.0.0.1,2001:db8::1"));
  EXPECT_THAT(learn(batch), ElementsAre());
  list("bank.example");
  EXPECT_THAT(learn(batch), ElementsAre("192.0.0.1"));
  list("");
  EXPECT_THAT(learn(batch), ElementsAre());
}

TEST_F(Bypass, AListLearnsOnlySoMuch) {
  list("a");
  size_t reports = 0;
  for (uint16_t number = 0; number < 5000; ++number) reports += learn({resolved("a", number)}).size();
  EXPECT_EQ(reports, BypassLearner::max_addresses);
}

}  // namespace
}  // namespace klv::engine
