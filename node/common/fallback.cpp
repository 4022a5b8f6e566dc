#include "node/common/fallback.h"

#include <fmt/format.h>

namespace klv::fallback {
namespace {

/// The names are English because the node never leaves the "C" locale.
std::string http_date(std::time_t time) {
  std::tm parts{};
  ::gmtime_r(&time, &parts);
  char text[64];
  return {text, std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts)};
}

}  // namespace

std::string page(std::string_view status) {
  return fmt::format(
      "<html>\r\n"
      "<head><title>{0}</title></head>\r\n"
      "<body>\r\n"
      "<center><h1>{0}</h1></center>\r\n"
      "<hr><center>nginx</center>\r\n"
      "</body>\r\n"
      "</html>\r\n",
      status);
}

std::string response(std::string_view status, std::string_view body, UnixTime now) {
  return fmt::format(
      "HTTP/1.1 {}\r\n"
      "Server: nginx\r\n"
      "Date: {}\r\n"
      "Content-Type: text/html\r\n"
      "Content-Length: {}\r\n"
      "Connection: close\r\n"
      "\r\n"
      "{}",
      status, http_date(now), body.size(), body);
}

}  // namespace klv::fallback
