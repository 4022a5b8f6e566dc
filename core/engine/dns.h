#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/ip.h"

// As much of DNS as answering names and learning addresses need. Names are in lower case, without a last dot.

namespace klv::engine::dns {

inline constexpr uint16_t port = 53;

enum class Type : uint16_t { a = 1, cname = 5, aaaa = 28, opt = 41, any = 255 };
enum class Status : uint8_t { ok = 0, format_error = 1, no_such_name = 3 };

struct Question {
  std::string name;
  Type type;
  /// As it was asked, in its own mixture of cases.
  ByteView wire;
};

struct Record {
  std::string name;
  Type type;
  /// For `Type::opt`, its flags.
  uint32_t time_to_live = 0;
  ByteView data;
  /// For `Type::cname`, the name that it stands for; empty where that cannot be read.
  std::string alias_of;
};

/// Its views point into the bytes that it was read from.
struct Message {
  uint16_t id = 0;
  uint16_t flags = 0;
  std::vector<Question> questions;
  /// Those before the first that is damaged or cut off.
  std::vector<Record> answers;
  /// The EDNS record, where it is the first after the answers, as it is in a query.
  std::optional<Record> edns;

  /// Takes any bytes. Nothing when the header or a question cannot be read.
  static std::optional<Message> parse(ByteView bytes);

  bool is_response() const { return flags & 0x8000; }
  bool is_standard_query() const { return (flags & 0xf800) == 0 && questions.size() == 1; }
};

/// The authoritative reply to a query, with an A record where there is an address.
Bytes reply_to(const Message& query, Status status, std::optional<Ipv4> address = std::nullopt);

/// Whether `name` is `domain` or lies under it.
bool is_within(std::string_view name, std::string_view domain);

}  // namespace klv::engine::dns
