#include "core/obfs/codec.h"

#include <algorithm>

#include <sodium.h>

namespace klv::obfs {
namespace {

static_assert(Params::min_handshake_prefix == crypto_stream_chacha20_NONCEBYTES);

constexpr size_t tag_size = 16;

uint32_t type_of(ByteView message) { return load_le<uint32_t>(message.data()); }
void set_type(MutableByteView message, uint32_t type) { store_le<uint32_t>(message.data(), type); }

void toggle(MutableByteView bytes, const std::array<uint8_t, 16>& mask) {
  for (size_t i = 0; i < mask.size(); ++i) bytes[i] ^= mask[i];
}

}  // namespace

Codec::Codec(const Params& params)
    : params_(params),
      handshake_key_(params.derive("klv-mask-hs-v1")),
      header_key_(params.derive("klv-mask-data-v1")) {}

std::optional<Kind> Codec::kind_of(ByteView message) {
  if (message.size() < message_size[data]) return std::nullopt;
  const uint32_t kind = type_of(message) - 1;
  if (kind == data || (kind < data && message.size() == message_size[kind])) return static_cast<Kind>(kind);
  return std::nullopt;
}

std::vector<Bytes> Codec::encode(ByteView message, FastRandom& random) const {
  std::vector<Bytes> datagrams;
  const auto kind = kind_of(message);
  if (!kind) return datagrams;

  for (uint32_t junk = *kind == initiation ? params_.jc : 0; junk > 0; --junk) {
    random.fill(datagrams.emplace_back(random.between(params_.jmin, params_.jmax)));
  }

  const size_t prefix = params_.s[*kind];
  const MutableByteView datagram = datagrams.emplace_back(prefix + message.size());
  std::ranges::copy(message, datagram.subspan(prefix).begin());
  if (*kind == data) {
    encode_data_in_place(datagram, random);
  } else {
    random.fill(datagram.first(prefix));
    set_type(datagram.subspan(prefix), params_.h[*kind]);
    toggle_handshake_mask(datagram, *kind);
  }
  return datagrams;
}

std::optional<Bytes> Codec::decode(ByteView datagram) const {
  Bytes copy = copy_of(datagram);
  const auto message = decode_in_place(copy);
  return message ? std::optional(copy_of(*message)) : std::nullopt;
}

void Codec::encode_data_in_place(MutableByteView datagram, FastRandom& random) const {
  const MutableByteView message = datagram.subspan(data_prefix());
  random.fill(datagram.first(data_prefix()));
  set_type(message, params_.h[data]);
  toggle(message, header_mask(message));
}

std::optional<MutableByteView> Codec::decode_in_place(MutableByteView datagram) const {
  for (const Kind kind : {data, initiation, response, cookie_reply}) {
    if (kind == data ? unmask_data(datagram) : unmask_handshake(datagram, kind)) {
      const MutableByteView message = datagram.subspan(params_.s[kind]);
      set_type(message, kind + 1);
      return message;
    }
  }
  return std::nullopt;
}

// The authentication tag differs from message to message, so it serves as the nonce and costs no byte.
Codec::HeaderMask Codec::header_mask(ByteView message) const {
  HeaderMask mask;
  crypto_shorthash_siphashx24(mask.data(), message.last(tag_size).data(), tag_size, header_key_.bytes.data());
  return mask;
}

void Codec::toggle_handshake_mask(MutableByteView datagram, Kind kind) const {
  const MutableByteView message = datagram.subspan(params_.s[kind]);
  const uint8_t* nonce = datagram.data();
  crypto_stream_chacha20_xor(message.data(), message.data(), message.size(), nonce,
                             handshake_key_.bytes.data());
}

bool Codec::unmask_data(MutableByteView datagram) const {
  if (datagram.size() < data_prefix() + message_size[data]) return false;
  const MutableByteView message = datagram.subspan(data_prefix());
  const HeaderMask mask = header_mask(message);
  if ((type_of(message) ^ type_of(mask)) != params_.h[data]) return false;
  toggle(message, mask);
  return true;
}

bool Codec::unmask_handshake(MutableByteView datagram, Kind kind) const {
  if (datagram.size() != params_.s[kind] + message_size[kind]) return false;
  toggle_handshake_mask(datagram, kind);
  if (type_of(datagram.subspan(params_.s[kind])) == params_.h[kind]) return true;
  toggle_handshake_mask(datagram, kind);
  return false;
}

}  // namespace klv::obfs
