#include "core/proto/credentials.h"

#include "core/base/binary.h"
#include "core/proto/frame.h"

namespace klv::proto {
namespace {

constexpr std::string_view sync_tag = "klv-sync-v1";

Bytes hashes_concat(std::span<const Hash> hashes) {
  Bytes bytes;
  for (const Hash& hash : hashes) append(bytes, hash);
  return bytes;
}

std::vector<Hash> hashes_split(ByteView bytes) {
  std::vector<Hash> hashes(bytes.size() / Hash::size);
  Reader reader(bytes);
  for (Hash& hash : hashes) reader.read(hash);
  return hashes;
}

}  // namespace

Bytes sync_message(const netstate::NetworkId& network, const PublicKey& key, UnixTime time,
                   std::span<const Hash> have) {
  return Writer().raw(bytes_of(sync_tag)).write(network, key, time).raw(hashes_concat(have)).take();
}

Credentials Credentials::sign(const netstate::NetworkId& network, const SecretKey& signer, UnixTime time,
                              std::vector<Hash> have) {
  const Signature signature = signer.sign(sync_message(network, signer.public_key(), time, have));
  return {signer.public_key(), time, signature, std::move(have)};
}

Result<Credentials> Credentials::from_parts(std::span<const ByteView, part_count> parts) {
  const auto key = decode<PublicKey>(parts[0]);
  if (!key) return fail("key length");
  const auto time = decode<UnixTime>(parts[1]);
  if (!time) return fail("time length");
  const auto signature = decode<Signature>(parts[2]);
  if (!signature) return fail("signature length");
  if (parts[3].size() % Hash::size != 0) return fail("hash list length");
  return Credentials{*key, *time, *signature, hashes_split(parts[3])};
}

std::optional<size_t> Credentials::size_in(ByteView start) {
  constexpr size_t length_size = sizeof(uint32_t);
  size_t size = 0;
  for (size_t part = 0; part < part_count; ++part) {
    if (start.size() - std::min(start.size(), size) < length_size) return std::nullopt;
    size += length_size + load_le<uint32_t>(start.data() + size);
  }
  return size;
}

Bytes Credentials::to_frame() const { return frame({key, encode(time), signature, hashes_concat(have)}); }

Result<> Credentials::verify(const netstate::NetworkId& network, UnixTime now) const {
  if (std::max(now, time) - std::min(now, time) > max_skew) {
    return fail("clock skew: request time outside 5 minutes");
  }
  if (!key.verify(sync_message(network, key, time, have), signature)) return fail("bad signature");
  return {};
}

}  // namespace klv::proto
