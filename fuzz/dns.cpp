#include <fuzzer/FuzzedDataProvider.h>

#include "core/engine/bypass_learner.h"
#include "core/engine/ip_packet.h"
#include "core/engine/name_answers.h"
#include "core/engine/testing/dns_samples.h"

using namespace klv;
using namespace klv::engine;
using namespace klv::engine::testing;

namespace {

void offer(ByteView packet) {
  NameAnswers names;
  names.set_table(config::NamesTable::parse("wiki=10.0.0.7"));
  std::vector<Bytes> replies;
  const auto segment = Segment::of(packet);
  if (segment) names.intercept(*segment, replies);
  for (const Bytes& reply : replies) {
    if (!dns::Message::parse(Segment::of(reply).value().payload).value().is_response()) std::abort();
  }

  BypassLearner learner;
  learner.set_domains("example", [](const std::string&) {});
  if (segment) learner.note_query(*segment);
  learner.inspect({&packet, 1});
}

/// A good packet, with some of its bytes changed and perhaps cut short.
Bytes damaged(Bytes packet, FuzzedDataProvider data) {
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
  offer(raw);
  for (const Bytes& packet :
       {to_server(raw), from_server(raw), damaged(query, {bytes, size}), damaged(response, {bytes, size})})
    offer(packet);
  return 0;
}
