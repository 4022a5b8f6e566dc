#include "core/engine/bypass_learner.h"

#include <algorithm>

#include <fmt/ranges.h>

#include "core/base/text.h"
#include "core/engine/ip_packet.h"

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

}  // namespace

void BypassLearner::set_domains(std::string_view domains, Report report) {
  const std::lock_guard lock(mutex_);
  domains_ = parse_domains(domains);
  report_ = std::move(report);
  reported_.clear();
}

void BypassLearner::inspect(std::span<const ByteView> packets) {
  std::vector<std::string> fresh;
  const std::lock_guard lock(mutex_);
  if (domains_.empty()) return;
  for (const ByteView packet : packets) {
    const auto segment = Segment::of(packet);
    if (segment && segment->protocol == Segment::Protocol::udp && segment->source_port == dns::port)
      learn(segment->payload, fresh);
  }
  if (fresh.empty()) return;

  // The lock stays, so that no report outlasts its list. The host may well answer with a new one.
  const Report report = report_;
  report(fmt::to_string(fmt::join(fresh, ",")));
}

void BypassLearner::learn(ByteView payload, std::vector<std::string>& fresh) {
  const auto message = dns::Message::parse(payload);
  if (!message || !message->is_response() || message->questions.size() != 1) return;
  const auto is_of_listed = [&](const auto& entry) { return is_listed(entry.name); };
  if (!is_of_listed(message->questions.front()) && std::ranges::none_of(message->answers, is_of_listed))
    return;

  for (const dns::Record& record : message->answers) {
    const auto address = address_in(record);
    if (address && reported_.size() < max_addresses && reported_.insert(*address).second)
      fresh.push_back(*address);
  }
}

bool BypassLearner::is_listed(std::string_view name) const {
  return std::ranges::any_of(domains_,
                             [&](const std::string& domain) { return dns::is_within(name, domain); });
}

}  // namespace klv::engine
