#pragma once

#include <optional>

#include "core/crypto/aead.h"
#include "core/crypto/mac.h"
#include "core/crypto/wg_keys.h"

// The four messages, laid out in memory as they are on the wire.

namespace klv::wireguard {

enum class MessageType : uint32_t { initiation = 1, response = 2, cookie_reply = 3, data = 4 };

/// The number by which one side knows a handshake, and the session that comes of it.
enum class Index : uint32_t {};

/// TAI64N, big-endian, so that a later one compares greater.
using Timestamp = std::array<uint8_t, 12>;

template <size_t N>
using Sealed = std::array<uint8_t, N + aead_tag_size>;

/// The end of a handshake message. Each covers all that stands before it.
struct Macs {
  Mac mac1{};
  Mac mac2{};
};

struct Initiation {
  MessageType type = MessageType::initiation;
  Index sender{};
  WgPublicKey ephemeral;
  Sealed<WgPublicKey::size> identity{};
  Sealed<sizeof(Timestamp)> timestamp{};
  Macs macs;
};

struct Response {
  MessageType type = MessageType::response;
  Index sender{};
  Index receiver{};
  WgPublicKey ephemeral;
  Sealed<0> nothing{};
  Macs macs;
};

struct CookieReply {
  MessageType type = MessageType::cookie_reply;
  Index receiver{};
  xaead::Nonce nonce{};
  Sealed<sizeof(Mac)> cookie{};
};

/// The sealed packet follows it.
struct DataHeader {
  MessageType type = MessageType::data;
  Index receiver{};
  uint64_t counter = 0;
};

static_assert(sizeof(Initiation) == 148 && sizeof(Response) == 92 && sizeof(CookieReply) == 64 &&
              sizeof(DataHeader) == 16);

/// What a data message adds to its padded packet.
inline constexpr size_t data_overhead = sizeof(DataHeader) + aead_tag_size;

template <class Message>
concept WireLayout = std::has_unique_object_representations_v<Message>;

template <WireLayout Message>
ByteView wire_bytes(const Message& message) {
  return {reinterpret_cast<const uint8_t*>(&message), sizeof message};
}

template <WireLayout Message>
MutableByteView wire_bytes(Message& message) {
  return {reinterpret_cast<uint8_t*>(&message), sizeof message};
}

/// Nothing unless the bytes have that message's type and size.
template <WireLayout Message>
std::optional<Message> parse(ByteView bytes) {
  Message message;
  if (bytes.size() != sizeof message || MessageType{load_le<uint32_t>(bytes.data())} != message.type)
    return std::nullopt;
  std::memcpy(&message, bytes.data(), sizeof message);
  return message;
}

inline std::optional<DataHeader> data_header(ByteView message) {
  if (message.size() < data_overhead) return std::nullopt;
  return parse<DataHeader>(message.first(sizeof(DataHeader)));
}

}  // namespace klv::wireguard
