#include "core/engine/tcp_queries.h"

#include <fmt/ranges.h>
#include <gmock/gmock.h>

#include "core/base/checksum.h"
#include "core/engine/name_answers.h"
#include "core/engine/testing/dns_samples.h"

namespace klv::engine {
namespace {

using namespace testing;

struct Sent {
  std::string label;
  Bytes packet;
};

/// What leaves, in order, with the number of queries that leave with a segment, and "reset" for a refusal.
std::string fates(const std::vector<Sent>& sent) {
  TcpQueries queries(&NameAnswers::is_private_query);
  std::vector<std::string> left;
  const auto label_of = [&](const Bytes& packet) {
    return std::ranges::find(sent, packet, &Sent::packet)->label;
  };
  for (const auto& [label, packet] : sent) {
    const TcpQueries::Step step = queries.take(Segment::of(packet).value(), packet);
    for (const Bytes& held : step.released) left.push_back(label_of(held));
    if (step.passes) left.push_back(label);
    if (!step.queries.empty()) left.back() += fmt::format("({})", step.queries.size());
    if (step.reset) left.emplace_back("reset");
  }
  return fmt::format("{}", fmt::join(left, " "));
}

TEST(TcpQueries, NoPrivateQueryLeavesHoweverItIsCut) {
  const Bytes query = framed(dns_query("example.com")), secret = framed(dns_query("files.internal"));
  const auto part = [](const Bytes& message, size_t from, size_t to = std::string::npos) {
    return Bytes(message.begin() + from, to == std::string::npos ? message.end() : message.begin() + to);
  };
  const auto at = [](uint32_t offset, const Bytes& payload) { return tcp_to_server(1000 + offset, payload); };
  const Bytes both = [&] {
    Bytes bytes = query;
    append(bytes, secret);
    return bytes;
  }();
  const Sent syn{"syn", tcp_to_server(999, {}, Segment::syn)};
  const uint32_t after = query.size();

  struct Case {
    std::string_view what;
    std::vector<Sent> sent;
    std::string fates;
  };
  const Case cases[] = {
      {"a query", {syn, {"a", at(0, query)}}, "syn a(1)"},
      {"a private query", {syn, {"a", at(0, secret)}}, "syn reset"},
      {"a query in two",
       {syn, {"a", at(0, part(query, 0, 10))}, {"b", at(10, part(query, 10))}},
       "syn a b(1)"},
      {"a private query in two",
       {syn, {"a", at(0, part(secret, 0, 10))}, {"b", at(10, part(secret, 10))}},
       "syn reset"},
      {"cut inside its length",
       {syn, {"a", at(0, part(secret, 0, 1))}, {"b", at(1, part(secret, 1))}},
       "syn reset"},
      {"a private query behind a public one", {syn, {"a", at(0, both)}}, "syn reset"},
      {"a private query next", {syn, {"a", at(0, query)}, {"b", at(after, secret)}}, "syn a(1) reset"},
      {"two queries in one segment", {syn, {"a", at(0, both)}}, "syn reset"},
      {"the second half first",
       {syn, {"b", at(10, part(query, 10))}, {"a", at(0, part(query, 0, 10))}},
       "syn b a(1)"},
      {"the second half of a private one first",
       {syn, {"b", at(10, part(secret, 10))}, {"a", at(0, part(secret, 0, 10))}},
       "syn reset"},
      {"sent again while held",
       {syn,
        {"a", at(0, part(query, 0, 10))},
        {"again", at(0, part(query, 0, 10))},
        {"b", at(10, part(query, 10))}},
       "syn a b(1)"},
      {"sent again after it left", {syn, {"a", at(0, query)}, {"again", at(0, query)}}, "syn a(1) again"},
      {"a connection seen from its middle",
       {{"a", at(0, part(secret, 0, 10))}, {"b", at(10, part(secret, 10))}},
       "reset"},
      {"an acknowledgement while held",
       {syn, {"a", at(0, part(query, 0, 10))}, {"ack", at(10, {})}, {"b", at(10, part(query, 10))}},
       "syn ack a b(1)"},
  };
  for (const Case& test : cases) EXPECT_EQ(fates(test.sent), test.fates) << test.what;
}

TEST(TcpQueries, ARefusalResetsTheSenderAtOnce) {
  TcpQueries queries(&NameAnswers::is_private_query);
  const Bytes packet = over_tcp_to_server(dns_query("nas.internal"));
  const TcpQueries::Step step = queries.take(Segment::of(packet).value(), packet);
  ASSERT_TRUE(step.reset);

  const Bytes& reply = *step.reset;
  const auto reset = Segment::of(reply).value();
  EXPECT_EQ(reset.protocol, Segment::Protocol::tcp);
  EXPECT_EQ(hex::encode(reset.source) + hex::encode(reset.destination), "010101010a000002");
  EXPECT_EQ(reset.source_port, dns::port);
  EXPECT_EQ(reset.destination_port, 4000);
  EXPECT_EQ(reset.sequence, 2000u);
  EXPECT_EQ(reset.acknowledgement, 1000 + 2 + dns_query("nas.internal").size());
  EXPECT_EQ(reset.flags, Segment::rst | Segment::ack);
  const ByteView tcp = ByteView(reply).subspan(20);
  Checksum checksum;
  checksum.add(reset.source).add(reset.destination).add(uint16_t{6}).add(uint16_t(tcp.size())).add(tcp);
  EXPECT_EQ(checksum.complement(), 0);
}

}  // namespace
}  // namespace klv::engine
