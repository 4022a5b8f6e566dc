/*
 * Parses DNS messages and builds short replies to them. Message::parse reads the counts in the
 * header and moves one Cursor through the questions, the answers and one record more, each read
 * starting where the last one stopped. Names come out in lower case with compression resolved.
 * reply_to turns a parsed query into wire format, and is_within matches a name against a domain.
 */
#include "core/engine/dns.h"

#include <algorithm>
#include <utility>

#include "core/base/text.h"

namespace klv::engine::dns {
namespace {

constexpr size_t header_size = 12;
constexpr size_t max_name = 253;
constexpr size_t max_label = 63;
constexpr int max_pointers = 32;
constexpr uint8_t pointer_mark = 0xc0;

constexpr uint16_t internet_class = 1;
/// Short, since a name can be moved at any time.
constexpr uint16_t seconds_to_live = 30;

/// Reads on from the header's end.
class Cursor {
 public:
  explicit Cursor(ByteView message) : message_(message) {}

  std::optional<Question> question() {
    const size_t begin = at_;
    auto text = name();
    const auto fixed = take(4);
    if (!text || !fixed) return std::nullopt;
    return Question{*std::move(text), type_of(*fixed), message_.subspan(begin, at_ - begin)};
  }

  std::optional<Record> record() {
    auto text = name();
    const auto fixed = take(10);
    if (!text || !fixed) return std::nullopt;
    const size_t data_at = at_;
    // The ten fixed bytes are type, class, a four-byte time to live at offset 4 and the data's
    // length at offset 8.
    const auto data = take(load_be<uint16_t>(&(*fixed)[8]));
    if (!data) return std::nullopt;
    Record record{*std::move(text), type_of(*fixed), load_be<uint32_t>(&(*fixed)[4]), *data};
    // An alias may point back to names earlier in the message, so it is read from the whole
    // message and not from the data alone.
    if (record.type == Type::cname) record.alias_of = name_at(data_at, data_at + data->size());
    return record;
  }

 private:
  static Type type_of(ByteView fixed) { return Type{load_be<uint16_t>(fixed.data())}; }

  /// A name that has to end within `end`, read without moving on.
  std::string name_at(size_t begin, size_t end) {
    const size_t resume_at = std::exchange(at_, begin);
    auto text = name();
    const bool inside = at_ <= end;
    at_ = resume_at;
    return text && inside ? *std::move(text) : std::string();
  }

  std::optional<ByteView> take(size_t size) {
    // at_ never passes the message's end, so the subtraction cannot wrap. Comparing at_ + size
    // instead could overflow for a large size.
    if (size > message_.size() - at_) return std::nullopt;
    return message_.subspan(std::exchange(at_, at_ + size), size);
  }

  /// A loop of pointers runs into one of the two limits.
  std::optional<std::string> name() {
    std::string text;
    size_t resume_at = 0;
    for (int pointers = 0; pointers <= max_pointers && text.size() <= max_name;) {
      const auto length = take(1);
      if (!length) break;
      if (length->front() == 0) {
        // After a pointer, reading goes on behind the first one and not where the name's text
        // ended. For a pointer at 40 and 41, that is 42.
        if (pointers > 0) at_ = resume_at;
        return to_lower(text);
      }
      if (length->front() >= pointer_mark) {
        if (pointers++ == 0) resume_at = at_ + 1;
        if (!follow_pointer()) break;
      } else if (!add_label(length->front(), text)) {
        break;
      }
    }
    return std::nullopt;
  }

  /// The pointer's first byte has been taken.
  bool follow_pointer() {
    const size_t here = at_ - 1;
    if (!take(1)) return false;
    const size_t target = load_be<uint16_t>(&message_[here]) & 0x3fff;
    // A pointer must lead backwards, and not into the header. Labels after the target can still
    // lead to the same pointer again, which is why the limits in name() are needed.
    if (target < header_size || target >= here) return false;
    at_ = target;
    return true;
  }

  bool add_label(size_t length, std::string& text) {
    const auto label = take(length);
    // This also turns away first bytes from 0x40 to 0xbf, which are neither a label's length nor a
    // pointer.
    if (length > max_label || !label) return false;
    if (!text.empty()) text += '.';
    // A dot inside a label must not pass for the end of one.
    std::ranges::replace_copy(text_of(*label), std::back_inserter(text), '.', '?');
    return true;
  }

  ByteView message_;
  size_t at_ = header_size;
};

void append_words(Bytes& to, std::initializer_list<uint32_t> words) {
  // Only the low 16 bits of each word are written, high byte first, so a 32-bit value has to be
  // passed as two words.
  for (const uint32_t word : words) to.insert(to.end(), {uint8_t(word >> 8), uint8_t(word)});
}

}  // namespace

std::optional<Message> Message::parse(ByteView bytes) {
  if (bytes.size() < header_size) return std::nullopt;
  Message message{load_be<uint16_t>(&bytes[0]), load_be<uint16_t>(&bytes[2])};
  Cursor cursor(bytes);
  for (auto count = load_be<uint16_t>(&bytes[4]); count > 0; --count) {
    auto question = cursor.question();
    if (!question) return std::nullopt;
    message.questions.push_back(*std::move(question));
  }
  for (auto count = load_be<uint16_t>(&bytes[6]); count > 0; --count) {
    auto record = cursor.record();
    // A broken question rejects the message, but a broken answer only ends the list, and the
    // answers before it are kept.
    if (!record) return message;
    message.answers.push_back(*std::move(record));
  }
  // Only the record right after the answers is tried, which is where a query without authority
  // records carries its OPT record if that comes first.
  if (auto record = cursor.record(); record && record->type == Type::opt) message.edns = std::move(record);
  return message;
}

Bytes reply_to(const Message& query, Status status, std::optional<Ipv4> address) {
  constexpr uint32_t response_authoritative_recursive = 0x8480, opcode_and_recursion_desired = 0x7900;
  // A query with flags 0x0100 and a status of 3 gives 0x8583.
  const uint32_t flags = response_authoritative_recursive | (query.flags & opcode_and_recursion_desired) |
                         std::to_underlying(status);
  const bool repeats_question = query.is_standard_query();

  Bytes reply;
  append_words(reply, {query.id, flags, repeats_question, address.has_value(), 0, query.edns.has_value()});
  // The question lands at offset 12, where it also stood in the query, so the pointer 0xc00c below
  // names it.
  if (repeats_question) append(reply, query.questions.front().wire);
  if (address) {
    constexpr uint32_t name_of_question = pointer_mark << 8 | header_size;
    append_words(reply, {name_of_question, std::to_underlying(Type::a), internet_class, 0, seconds_to_live,
                         sizeof address->value, address->value >> 16, address->value});
  }
  // A resolver that misses this stops using EDNS with the real server whose address we answer from.
  if (query.edns) {
    constexpr uint32_t payload_size = 1232, dnssec_ok = 0x8000;
    reply.push_back(0);
    // An OPT record keeps its flags in the low half of the time to live; the DNSSEC bit is
    // returned as it was asked.
    append_words(reply,
                 {std::to_underlying(Type::opt), payload_size, 0, query.edns->time_to_live & dnssec_ok, 0});
  }
  return reply;
}

bool is_within(std::string_view name, std::string_view domain) {
  if (!name.ends_with(domain)) return false;
  name.remove_suffix(domain.size());
  return name.empty() || name.back() == '.';
}

}  // namespace klv::engine::dns
