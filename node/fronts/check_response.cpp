#include "node/fronts/check_response.h"

#include "core/base/text.h"
#include "node/common/check_json.h"

namespace klv::check {
namespace {

constexpr std::string_view page =
#include "check_page.inc"
    ;

std::string response(std::string_view status, std::string_view content_type, std::string_view body) {
  return fmt::format(
      "HTTP/1.1 {}\r\n"
      "Content-Type: {}\r\n"
      "Content-Length: {}\r\n"
      "Cache-Control: no-store\r\n"
      "Connection: close\r\n"
      "\r\n"
      "{}",
      status, content_type, body.size(), body);
}

std::string_view target_of(std::string_view head) {
  const auto pieces = split(head.empty() ? head : lines(head).front(), ' ');
  return pieces.size() > 1 ? pieces[1] : "/";
}

std::string_view accept_language(std::string_view head) {
  for (const std::string_view line : lines(head)) {
    const auto header = split_once(line, ':');
    if (header && equals_ignoring_case(header->first, "accept-language")) return trim(header->second);
  }
  return "";
}

/// The page escapes no other characters of a zone's name than these two.
std::string unescape_zone(std::string_view text) {
  std::string zone;
  while (!text.empty()) {
    const bool slash = equals_ignoring_case(text.substr(0, 3), "%2f");
    const bool plus = equals_ignoring_case(text.substr(0, 3), "%2b");
    zone += slash ? '/' : plus ? '+' : text.front();
    text.remove_prefix(slash || plus ? 3 : 1);
  }
  return zone;
}

std::optional<std::string> zone_asked_for(std::string_view query) {
  for (const std::string_view piece : split(query, '&')) {
    if (piece.starts_with("tz=")) return unescape_zone(piece.substr(3));
  }
  return std::nullopt;
}

std::string country_of(std::string_view zone, const fs::path& zone_table) {
  const std::string table = read_text(zone_table).value_or("");
  for (const std::string_view line : lines(table)) {
    const auto fields = split(line, '\t');
    if (!line.starts_with('#') && fields.size() >= 3 && fields[2] == zone) return std::string(fields[0]);
  }
  return "";
}

std::string information(std::string_view head, std::string_view query, const Exit& exit,
                        const fs::path& zone_table) {
  const auto zone = zone_asked_for(query);
  return fmt::format(R"({{"ip":{},"country":{},"timezone":{},"accept_language":{},"zone_country":{}}})",
                     json(exit.ip), json(exit.country), json(exit.timezone), json(accept_language(head)),
                     json(zone ? country_of(*zone, zone_table) : ""));
}

}  // namespace

std::string respond(std::string_view head, const Exit& exit, const fs::path& zone_table) {
  const std::string_view target = target_of(head);
  const auto [path, query] = split_once(target, '?').value_or(std::pair(target, std::string_view()));
  if (path == "/" || path == "/index.html") return response("200 OK", "text/html; charset=utf-8", page);
  if (path == "/info")
    return response("200 OK", "application/json", information(head, query, exit, zone_table));
  return response("404 Not Found", "text/plain", "not found");
}

}  // namespace klv::check
