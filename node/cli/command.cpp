#include "node/cli/command.h"

#include "core/base/text.h"

namespace klv::cli {

Result<> parse_value(std::string_view text, std::string& into) {
  if (!is_utf8(text)) return fail("expected UTF-8 text");
  into = text;
  return {};
}

Result<> parse_value(std::string_view text, fs::path& into) {
  into = text;
  return {};
}

Result<> parse_value(std::string_view text, uint16_t& into) {
  const auto port = parse_number<uint16_t>(text);
  if (!port) return fail("expected a port from 0 to 65535");
  into = *port;
  return {};
}

Result<> parse_value(std::string_view text, transport::SocketAddress& into) {
  const auto address = transport::SocketAddress::parse(text);
  if (!address) return fail("expected an IP address and a port, such as 0.0.0.0:443");
  into = *address;
  return {};
}

Option&& Option::help(std::string text) && {
  help_text = std::move(text);
  return std::move(*this);
}

Option&& Option::by_default(std::string text) && {
  default_text = std::move(text);
  required = false;
  return std::move(*this);
}

Option&& Option::needs(std::vector<std::string> others) && {
  needed = std::move(others);
  return std::move(*this);
}

}  // namespace klv::cli
