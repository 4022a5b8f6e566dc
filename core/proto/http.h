#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/base/bytes.h"
#include "core/base/result.h"

// The little of HTTP/1.1 that the agent and its clients speak: one request and one answer on a connection,
// each with a Content-Length. Nothing here touches a socket.

namespace klv::proto::http {

constexpr size_t max_head_size = 16384;
constexpr size_t max_body_size = 16 << 20;
/// An answer lists the log's heads, of which any member can make hundreds. If that were too many, nobody
/// could sync, not even to revoke that member. This is room for as many as a body can hold changes.
constexpr size_t max_answer_head_size = max_body_size / 2;
constexpr size_t read_size = 8192;
constexpr std::chrono::seconds read_time_limit{30};

/// Where the node's front names the client whose request it passes on to the agent.
constexpr std::string_view client_header = "X-Klv-Client";
/// That line at its longest, with an IPv6 address: what it may add to the head that the client sent.
constexpr size_t client_line_size = client_header.size() + sizeof ": " - 1 + 45 + sizeof "\r\n" - 1;

using Headers = std::vector<std::pair<std::string, std::string>>;

/// The value of the first header of that name, in any case.
std::optional<std::string_view> header(const Headers& headers, std::string_view name);

struct Head {
  std::string first_line;
  Headers headers;
};

/// `bytes` are what stands before the empty line.
Result<Head> parse_head(ByteView bytes);

/// `request`, whose head has ended, with `client` named in the first header line, and without any line of
/// that name that was there, so that nobody else can name one.
Bytes naming_client(ByteView request, std::string_view client);

/// No route looks at the headers.
struct Request {
  std::string method;
  /// As sent: not decoded, and with its query.
  std::string path;
  Bytes body;

  /// Without a body so far.
  static Result<Request> from_head(const Head& head);
};

struct Response {
  uint16_t status = 200;
  Headers headers;
  Bytes body;
  /// The complete answer, ready made. It is sent in place of the other fields.
  std::optional<Bytes> raw;

  static Response text(uint16_t status, std::string_view message);
  /// Without a body so far.
  static Result<Response> from_head(Head head);

  Response header(std::string name, std::string value) &&;
  Bytes to_bytes() const;
};

/// Gathers one message from the pieces in which it arrives.
class MessageReader {
 public:
  explicit MessageReader(size_t head_limit = max_head_size) : head_limit_(head_limit) {}

  /// Takes what one read gave; no bytes at all mean that the peer has closed. Whatever follows the declared
  /// body is dropped. After a failure the reader is of no further use.
  Result<> feed(ByteView bytes);

  /// Present from the moment that the whole head has come.
  const std::optional<Head>& head() const { return head_; }
  bool complete() const { return head_ && outstanding_ == 0; }

  // These are for once there is a head.

  /// Leaves an empty one. Parsed, a head of many short lines takes far more memory than it did on the wire.
  Head take_head() { return std::exchange(*head_, {}); }

  /// As the head declared it, until the body is discarded or taken.
  size_t body_size() const { return buffer_.size() + outstanding_; }
  /// Allocates exactly that much at once, for a caller that has agreed to it.
  void reserve_body() { buffer_.reserve(body_size()); }
  /// What has come of the body so far, while it is kept.
  ByteView body_so_far() const { return buffer_; }
  /// From now on the body is counted, but not kept.
  void discard_body();
  Bytes take_body() { return std::move(buffer_); }

 private:
  Result<> feed_head(ByteView bytes);
  void feed_body(ByteView bytes);

  size_t head_limit_;
  /// The head until it is parsed, then the body.
  Bytes buffer_;
  std::optional<Head> head_;
  size_t outstanding_ = 0;
  bool keeps_body_ = true;
};

}  // namespace klv::proto::http
