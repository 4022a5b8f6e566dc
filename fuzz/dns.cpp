/*
 * Feeds sound, damaged and arbitrary packets to the name answers, the TCP query reader and the
 * bypass learner. One Device serves a whole input, so what its learner and TCP reader remember
 * carries over from packet to packet, while the names table is set up anew for each. Besides
 * surviving, the code must give only replies that parse as DNS responses.
 */
#include <fuzzer/FuzzedDataProvider.h>

#include "core/engine/bypass_learner.h"
#include "core/engine/ip_packet.h"
#include "core/engine/name_answers.h"
#include "core/engine/tcp_queries.h"
#include "core/engine/testing/dns_samples.h"

using namespace klv;
using namespace klv::engine;
using namespace klv::engine::testing;

namespace {

/// One machine's, for the packets of one input.
struct Device {
  Device() {
    learner.set_domains("example", [](const std::string&) {});
  }

  BypassLearner learner;
  TcpQueries tcp{&NameAnswers::is_private_query};
};

void offer(Device& device, ByteView packet) {
  NameAnswers names;
  names.set_table(config::NamesTable::parse("wiki=10.0.0.7"));
  std::vector<Bytes> replies;
  const auto segment = Segment::of(packet);
  if (segment) names.intercept(*segment, replies);
  for (const Bytes& reply : replies) {
    if (!dns::Message::parse(Segment::of(reply).value().payload).value().is_response()) std::abort();
  }

  if (segment && segment->protocol == Segment::Protocol::tcp) {
    for (const Bytes& query : device.tcp.take(*segment, packet).queries)
      device.learner.note_query(*segment, query);
  }
  if (segment) device.learner.note_query(*segment);
  device.learner.inspect({&packet, 1});
}

/// A good packet, with some of its bytes changed and perhaps cut short.
Bytes damaged(Bytes packet, FuzzedDataProvider data) {
  // Drawing from twice the size leaves about half of the packets whole: of 60 bytes, a cut of 1 to
  // 59 shortens the packet, while 0 and 60 to 120 keep all of it.
  const size_t cut = data.ConsumeIntegralInRange<size_t>(0, 2 * packet.size());
  while (data.remaining_bytes() > 0) {
    const size_t at = data.ConsumeIntegralInRange<size_t>(0, packet.size() - 1);
    packet[at] = data.ConsumeIntegral<uint8_t>();
  }
  return copy_of(ByteView(packet).first(cut == 0 ? packet.size() : std::min(cut, packet.size())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ByteView raw(bytes, size);
  const Bytes query = to_server(dns_query("wiki.internal"));
  const Bytes response = from_server(dns_response(
      "a.example", {{"", dns::Type::a, {192, 0, 2, 1}}, {"b.example", dns::Type::aaaa, Bytes(16)}}));
  const Bytes over_tcp = framed(dns_response("a.example", {{"", dns::Type::a, {192, 0, 2, 1}}}));
  Device device;
  // Here the input is the whole packet, headers included; below it is also a payload behind good
  // headers.
  offer(device, raw);
  // The order matters for TCP: a SYN takes up one sequence number, so after 999 and 1999 the data
  // begins at 1000 and 2000. The raw bytes at 1000 then claim a place that a sound query has
  // already filled.
  for (const Bytes& packet :
       {to_server(raw), from_server(raw), damaged(query, {bytes, size}), damaged(response, {bytes, size}),
        tcp_to_server(999, {}, Segment::syn), tcp_to_server(1000, framed(dns_query("a.example"))),
        tcp_from_server(1999, {}, Segment::syn | Segment::ack), tcp_to_server(1000, raw),
        tcp_from_server(2000, raw), damaged(tcp_from_server(2000, over_tcp), {bytes, size})})
    offer(device, packet);
  return 0;
}
