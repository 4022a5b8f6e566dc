#include "node/fronts/first_bytes.h"

#include <algorithm>

#include "core/base/text.h"
#include "core/proto/http.h"

namespace klv::tls_front {

bool known_token(std::span<const transport::Token> tokens, ByteView candidate) {
  bool known = false;
  for (const transport::Token& token : tokens) known |= equal_in_constant_time(token, candidate);
  return known;
}

bool has_end_of_head(ByteView received) { return text_of(received).contains("\r\n\r\n"); }

bool can_decide(ByteView received) {
  return received.size() >= transport::token_size || has_end_of_head(received);
}

bool is_for_agent(ByteView head) {
  const std::string_view text = text_of(head);
  const auto method_and_rest = split_once(text.substr(0, text.find_first_of("\r\n")), ' ');
  return method_and_rest && method_and_rest->second.starts_with("/_klv/");
}

bool has_method(ByteView head) {
  const auto method_and_rest = split_once(text_of(head), ' ');
  if (!method_and_rest) return false;
  const std::string_view method = method_and_rest->first;
  return method.size() >= 3 && method.size() <= 7 &&
         std::ranges::all_of(method, [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::optional<size_t> body_to_come(ByteView received) {
  namespace http = proto::http;
  // The agent reads a longer head only if it happens to come in the right pieces.
  const size_t end = text_of(received).find("\r\n\r\n");
  if (end == std::string_view::npos || end + 4 > http::max_head_size) return std::nullopt;
  http::MessageReader reader;
  if (!reader.feed(received)) return std::nullopt;
  reader.discard_body();
  return reader.body_size();
}

}  // namespace klv::tls_front
