#include "core/engine/dns_stream.h"

namespace klv::engine {

std::vector<Bytes> DnsStream::take(uint32_t sequence, ByteView payload) {
  std::vector<Bytes> messages;
  if (payload.empty()) return messages;
  const uint32_t end = sequence + static_cast<uint32_t>(payload.size());
  if (!is_before(next_, end)) return messages;  // All of it came before.
  if (is_before(sequence, next_)) {
    payload = payload.subspan(next_ - sequence);
    sequence = next_;
  }

  if (sequence != next_) {
    auto& early = early_[sequence];
    if (payload.size() > early.size() && early_size_ - early.size() + payload.size() <= max_early) {
      early_size_ += payload.size() - early.size();
      early.assign(payload.begin(), payload.end());
    }
    if (early.empty()) early_.erase(sequence);
    return messages;
  }

  append_in_order(payload, messages);
  // What came early may now follow on.
  while (!early_.empty() && !is_before(next_, early_.begin()->first)) {
    auto node = early_.extract(early_.begin());
    early_size_ -= node.mapped().size();
    const uint32_t skip = next_ - node.key();
    if (skip < node.mapped().size()) append_in_order(ByteView(node.mapped()).subspan(skip), messages);
  }
  return messages;
}

void DnsStream::append_in_order(ByteView bytes, std::vector<Bytes>& messages) {
  next_ += static_cast<uint32_t>(bytes.size());
  append(partial_, bytes);
  size_t at = 0;
  while (partial_.size() - at >= 2) {
    const size_t size = load_be<uint16_t>(&partial_[at]);
    if (partial_.size() - at - 2 < size) break;
    messages.emplace_back(partial_.begin() + at + 2, partial_.begin() + at + 2 + size);
    at += 2 + size;
  }
  partial_.erase(partial_.begin(), partial_.begin() + at);
}

}  // namespace klv::engine
