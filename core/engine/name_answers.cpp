#include "core/engine/name_answers.h"

#include <algorithm>

namespace klv::engine {
namespace {

std::optional<dns::Message> private_query(ByteView bytes) {
  auto message = dns::Message::parse(bytes);
  const auto is_private = [](const dns::Question& question) {
    return dns::is_within(question.name, config::private_domain);
  };
  if (!message || message->is_response() || std::ranges::none_of(message->questions, is_private))
    return std::nullopt;
  return message;
}

}  // namespace

void NameAnswers::set_table(config::NamesTable table) {
  const std::lock_guard lock(mutex_);
  table_ = std::move(table);
}

bool NameAnswers::is_private_query(ByteView message) { return private_query(message).has_value(); }

bool NameAnswers::intercept(const Segment& segment, std::vector<Bytes>& replies) {
  if (segment.protocol != Segment::Protocol::udp || segment.destination_port != dns::port) return false;
  const auto query = private_query(segment.payload);
  if (!query) return false;
  replies.push_back(udp_packet({Segment::Protocol::udp, segment.destination, segment.source,
                                segment.destination_port, segment.source_port, answer(*query)}));
  return true;
}

Bytes NameAnswers::answer(const dns::Message& query) {
  if (!query.is_standard_query()) return dns::reply_to(query, dns::Status::format_error);
  const dns::Question& question = query.questions.front();
  const size_t last_dot = question.name.rfind('.');

  const std::lock_guard lock(mutex_);
  const auto entry = table_.addresses.find(std::string_view(question.name).substr(0, last_dot));
  if (last_dot == std::string::npos || entry == table_.addresses.end())
    return dns::reply_to(query, dns::Status::no_such_name);
  const bool wants_address = question.type == dns::Type::a || question.type == dns::Type::any;
  return dns::reply_to(query, dns::Status::ok, wants_address ? std::optional(entry->second) : std::nullopt);
}

}  // namespace klv::engine
