#include "core/engine/bypass_learner.h"

#include <algorithm>
#include <utility>

#include <fmt/ranges.h>

#include "core/base/text.h"

namespace klv::engine {
namespace {

std::vector<std::string> parse_domains(std::string_view text) {
  std::vector<std::string> domains;
  for (std::string_view domain : split(text, ',')) {
    domain = trim(domain);
    while (domain.ends_with('.')) domain.remove_suffix(1);
    if (!domain.empty()) domains.push_back(to_lower(domain));
  }
  return domains;
}

std::optional<std::string> address_in(const dns::Record& record) {
  if (record.type == dns::Type::a && record.data.size() == sizeof(uint32_t))
    return Ipv4(load_be<uint32_t>(record.data.data())).to_string();
  if (record.type == dns::Type::aaaa && record.data.size() == Ipv6::size)
    return Ipv6::from_bytes(record.data)->to_string();
  return std::nullopt;
}

/// The server's port is the DNS port on both ways. The question's name is in lower case, since not every
/// server repeats it as it was asked.
Bytes exchange_of(Segment::Protocol protocol, ByteView client, uint16_t client_port, ByteView server,
                  const dns::Message& message) {
  const dns::Question& question = message.questions.front();
  Bytes exchange{std::to_underlying(protocol)};
  append(exchange, client);
  append(exchange, server);
  exchange.insert(exchange.end(), {uint8_t(client_port >> 8), uint8_t(client_port), uint8_t(message.id >> 8),
                                   uint8_t(message.id)});
  append(exchange, bytes_of(question.name));
  // Its type and class.
  append(exchange, question.wire.last(4));
  return exchange;
}

}  // namespace

BypassLearner::BypassLearner(Clock clock) : clock_(std::move(clock)) {}

void BypassLearner::set_domains(std::string_view domains, Report report) {
  const std::lock_guard lock(mutex_);
  domains_ = parse_domains(domains);
  report_ = std::move(report);
  reported_.clear();
}

void BypassLearner::note(const Segment& segment, ByteView query) {
  const auto message = dns::Message::parse(query);
  if (!message || message->is_response() || message->questions.size() != 1) return;

  const std::lock_guard lock(mutex_);
  if (domains_.empty()) return;
  const Uptime now = clock_();
  forget_expired(now);
  if (queries_.size() == max_queries) queries_.pop_front();
  queries_.push_back(
      {exchange_of(segment.protocol, segment.source, segment.source_port, segment.destination, *message),
       now + answer_within});
}

void BypassLearner::inspect(std::span<const ByteView> packets) {
  std::vector<std::string> fresh;
  const std::lock_guard lock(mutex_);
  if (domains_.empty()) return;
  for (const ByteView packet : packets) {
    const auto segment = Segment::of(packet);
    if (!segment || segment->source_port != dns::port) continue;
    if (segment->protocol == Segment::Protocol::udp) learn(*segment, segment->payload, fresh);
    if (segment->protocol == Segment::Protocol::tcp) follow(*segment, fresh);
  }
  if (fresh.empty()) return;

  // The lock stays, so that no report outlasts its list. The host may well answer with a new one.
  const Report report = report_;
  report(fmt::to_string(fmt::join(fresh, ",")));
}

/// Answers over TCP teach once they are whole. Only a connection that is seen to begin is followed, and only
/// in order, so nobody who cannot see it can add to it.
void BypassLearner::follow(const Segment& segment, std::vector<std::string>& fresh) {
  const Bytes key = connection_key(segment.destination, segment.source, segment.destination_port);
  constexpr uint8_t syn_ack = Segment::syn | Segment::ack;
  if ((segment.flags & syn_ack) == syn_ack) {
    if (connections_.size() >= max_connections && !connections_.contains(key)) {
      connections_.erase(
          std::ranges::min_element(connections_, {}, [](const auto& entry) { return entry.second.used; }));
    }
    connections_.insert_or_assign(key, Answers{DnsStream(segment.sequence + 1), ++uses_});
    return;
  }
  const auto connection = connections_.find(key);
  if (connection == connections_.end()) return;
  connection->second.used = ++uses_;
  for (const Bytes& message : connection->second.stream.take(segment.sequence, segment.payload))
    learn(segment, message, fresh);
  if (segment.flags & (Segment::fin | Segment::rst)) connections_.erase(connection);
}

void BypassLearner::learn(const Segment& segment, ByteView answer, std::vector<std::string>& fresh) {
  const auto message = dns::Message::parse(answer);
  if (!message || !message->is_response() || message->questions.size() != 1) return;
  if (!answers_a_query(exchange_of(segment.protocol, segment.destination, segment.destination_port,
                                   segment.source, *message)))
    return;
  for (const std::string_view address : addresses_taught(*message)) {
    if (reported_.size() < max_addresses && reported_.emplace(address).second) fresh.emplace_back(address);
  }
}

/// Those of the question's name and of the names that it is an alias of, from the first of them that is
/// listed: an answer may hold records of any other name, and a server of the asker's choosing may well add
/// them.
std::vector<std::string> BypassLearner::addresses_taught(const dns::Message& answer) const {
  std::vector<std::string> addresses;
  std::string name = answer.questions.front().name;
  bool listed = is_listed(name);
  // A loop of aliases ends after as many steps as there are records.
  for (size_t step = 0; step <= answer.answers.size(); ++step) {
    const dns::Record* alias = nullptr;
    for (const dns::Record& record : answer.answers) {
      if (record.name != name) continue;
      if (record.type == dns::Type::cname && !record.alias_of.empty()) alias = &record;
      if (const auto address = address_in(record); address && listed) addresses.push_back(*address);
    }
    if (!alias) break;
    name = alias->alias_of;
    listed = listed || is_listed(name);
  }
  return addresses;
}

/// A query is answered once: a second response to it, or a late one, teaches nothing.
bool BypassLearner::answers_a_query(const Bytes& exchange) {
  if (queries_.empty()) return false;
  forget_expired(clock_());
  const auto query = std::ranges::find(queries_, exchange, &Query::exchange);
  if (query == queries_.end()) return false;
  queries_.erase(query);
  return true;
}

void BypassLearner::forget_expired(Uptime now) {
  while (!queries_.empty() && queries_.front().expires <= now) queries_.pop_front();
}

bool BypassLearner::is_listed(std::string_view name) const {
  return std::ranges::any_of(domains_,
                             [&](const std::string& domain) { return dns::is_within(name, domain); });
}

}  // namespace klv::engine
