/*
 * Turns the bytes of HTTP messages into structures and back. MessageReader buffers input until the
 * blank line, has parse_head split the head, takes the body's length from it and then counts the
 * body down to zero. The two from_head functions interpret the first line of a parsed head, and
 * Response::to_bytes goes the other way. naming_client edits a head that is still raw, and must
 * split and compare lines just as parse_head and header do, or the two would disagree on which
 * headers exist.
 */
#include "core/proto/http.h"

#include <algorithm>

#include "core/base/text.h"

namespace klv::proto::http {
namespace {

constexpr std::string_view line_end = "\r\n";
constexpr std::string_view head_end = "\r\n\r\n";

/// Takes the first line off `text`. A lone CR or LF ends no line.
std::string_view take_line(std::string_view& text) {
  // Without a CRLF, find gives npos and the line is all that is left. The min below then keeps
  // remove_prefix within the text.
  const std::string_view line = text.substr(0, text.find(line_end));
  text.remove_prefix(std::min(line.size() + line_end.size(), text.size()));
  return line;
}

Result<size_t> content_length(const Headers& headers) {
  // A missing header means length 0, but one that is present and empty fails to parse.
  const auto length = parse_unsigned<uint64_t>(header(headers, "content-length").value_or("0"));
  if (!length) return fail("bad Content-Length");
  if (*length > max_body_size) return fail("body too large: {}", *length);
  return *length;
}

std::string_view reason(uint16_t status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace

std::optional<std::string_view> header(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_case(key, name)) return value;
  }
  return std::nullopt;
}

Bytes naming_client(ByteView request, std::string_view client) {
  std::string_view text = text_of(request);
  const size_t end = text.find(head_end);
  // `rest` begins at the second CRLF of the blank line, so it holds that CRLF and the body. `text`
  // keeps the first CRLF, so each line in it is complete.
  std::string_view rest = text.substr(end + line_end.size());
  text = text.substr(0, end + line_end.size());

  Bytes named = copy_of(bytes_of(take_line(text)));
  named.reserve(request.size() + client_line_size);
  // The leading CRLF ends the request line, from which take_line removed it.
  append(named, bytes_of(fmt::format("\r\n{}: {}\r\n", client_header, client)));
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    const auto name_and_value = split_once(line, ':');
    // The name is trimmed as parse_head trims it, so " X-KLV-Client\t" goes too. Otherwise it
    // would survive here and count as the same header there.
    if (name_and_value && equals_ignoring_case(trim(name_and_value->first), client_header)) continue;
    append(named, bytes_of(line));
    append(named, bytes_of(line_end));
  }
  append(named, bytes_of(rest));
  return named;
}

Result<Head> parse_head(ByteView bytes) {
  std::string_view text = text_of(bytes);
  if (!is_utf8(text)) return fail("head is not UTF-8");

  Head head{.first_line = std::string(take_line(text))};
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    if (line.empty()) continue;
    const auto pair = split_once(line, ':');
    if (!pair) return fail("bad header");
    head.headers.emplace_back(trim(pair->first), trim(pair->second));
  }
  return head;
}

Result<Request> Request::from_head(const Head& head) {
  const auto pieces = split(head.first_line, ' ');
  // The path is required, but whatever follows it, such as the version, is ignored.
  if (pieces.size() < 2) return fail("no path");
  return Request{std::string(pieces[0]), std::string(pieces[1])};
}

Response Response::text(uint16_t status, std::string_view message) {
  return {status, {{"Content-Type", "text/plain"}}, copy_of(bytes_of(message))};
}

Result<Response> Response::from_head(Head head) {
  const auto pieces = split(head.first_line, ' ');
  const auto status = pieces.size() < 2 ? std::nullopt : parse_unsigned<uint16_t>(pieces[1]);
  if (!status) return fail("bad status line");
  return Response{*status, std::move(head.headers)};
}

Response Response::header(std::string name, std::string value) && {
  headers.emplace_back(std::move(name), std::move(value));
  return std::move(*this);
}

Bytes Response::to_bytes() const {
  if (raw) return *raw;
  std::string head = fmt::format("HTTP/1.1 {} {}\r\nContent-Length: {}\r\nConnection: close\r\n", status,
                                 reason(status), body.size());
  // The default is added only if no such header is set, so the line is not sent twice. The
  // qualifier is needed because the member `header` hides the free function.
  if (!http::header(headers, "content-type")) head += "Content-Type: application/octet-stream\r\n";
  for (const auto& [name, value] : headers) head += fmt::format("{}: {}\r\n", name, value);
  head += line_end;

  Bytes bytes = copy_of(bytes_of(head));
  append(bytes, body);
  return bytes;
}

Result<> MessageReader::feed(ByteView bytes) {
  // This comes before the check for a close, so a peer that closes after a whole message causes no
  // failure.
  if (complete()) return {};
  if (bytes.empty()) return fail("closed before end of {}", head_ ? "body" : "head");
  if (!head_) return feed_head(bytes);
  feed_body(bytes);
  return {};
}

void MessageReader::discard_body() {
  // `outstanding_` stays as it is, so complete() still waits until the whole body has passed.
  keeps_body_ = false;
  buffer_ = Bytes();
}

Result<> MessageReader::feed_head(ByteView bytes) {
  // The blank line may be split between two pieces, so the search steps back by its length: with
  // 10 bytes held it starts at 6, with 2 held at 0. Starting there also avoids searching the whole
  // buffer again for each small piece.
  const size_t searched = buffer_.size() - std::min(buffer_.size(), head_end.size());
  append(buffer_, bytes);
  const size_t end = text_of(buffer_).find(head_end, searched);
  if (end == std::string_view::npos) {
    if (buffer_.size() > head_limit_) return fail("head too large");
    return {};
  }
  // From here on `buffer_` is for the body, while `received` keeps the old bytes alive for parsing
  // and for the body's first piece.
  const Bytes received = std::exchange(buffer_, {});
  Head head = KLV_TRY(parse_head(ByteView(received).first(end)));
  outstanding_ = KLV_TRY(content_length(head.headers));
  // Set only after the length is known, since complete() is true for a head with nothing
  // outstanding.
  head_ = std::move(head);
  feed_body(ByteView(received).subspan(end + head_end.size()));
  return {};
}

void MessageReader::feed_body(ByteView bytes) {
  // Cuts off what exceeds the declared length: with 5 outstanding, "hello, more" counts as
  // "hello".
  bytes = bytes.first(std::min(bytes.size(), outstanding_));
  outstanding_ -= bytes.size();
  if (keeps_body_) append(buffer_, bytes);
}

}  // namespace klv::proto::http
