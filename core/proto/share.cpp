/*
 * Makes, encodes and checks the grants by which a server is shared, and the request that redeems
 * one. A share's id is derived from its secret, and the operator signs the id with the node, the
 * expiry and the number of uses. Decoding a grant checks only its form; is_signed checks the
 * signature separately.
 */
#include "core/proto/share.h"

#include "core/base/binary.h"
#include "core/crypto/hash.h"
#include "core/proto/frame.h"

namespace klv::proto {
namespace {

constexpr std::string_view share_tag = "klv-share-v1";

// A secret has 32 bytes and an id 16, so the length decides. Either way the caller gets an id.
Result<ShareId> id_or_secret(ByteView bytes) {
  if (const auto secret = ShareSecret::from_bytes(bytes)) return ShareId::of(*secret);
  return ShareId::from_bytes(bytes);
}

Result<ShareGrant> grant_of(std::span<const ByteView> parts) {
  const auto node = decode<PublicKey>(parts[0]);
  const auto id = id_or_secret(parts[1]);
  const auto expires = decode<UnixTime>(parts[2]);
  const auto uses = decode<uint32_t>(parts[3]);
  const auto operator_key = decode<PublicKey>(parts[4]);
  const auto signature = decode<Signature>(parts[5]);
  if (!node || !id || !expires || !uses || !operator_key || !signature) return fail("bad share fields");
  return ShareGrant{*node, *id, *expires, *uses, *operator_key, *signature};
}

}  // namespace

ShareId ShareId::of(const ShareSecret& secret) {
  const Hash digest = Hash::of({bytes_of(share_tag), secret});
  // Takes the first 16 bytes of the digest. Whoever has the secret can compute the id, but the id
  // does not lead back to the secret.
  return Reader(digest).read<ShareId>();
}

Bytes share_message(const PublicKey& node, const ShareId& id, UnixTime expires, uint32_t uses) {
  // Signing and verifying both build the message here, so the order of these fields is part of the
  // signature's format.
  return encode_tagged(share_tag, node, id, expires, uses);
}

ShareGrant ShareGrant::sign(const SecretKey& operator_key, const PublicKey& node, const ShareId& id,
                            UnixTime expires, uint32_t uses) {
  const Signature signature = operator_key.sign(share_message(node, id, expires, uses));
  return {node, id, expires, uses, operator_key.public_key(), signature};
}

Result<ShareGrant> ShareGrant::from_bytes(ByteView bytes) {
  return grant_of(KLV_TRY(
      unframe_counted(bytes, 6, 6, "share needs node, secret or id, expires, uses, operator, signature")));
}

Bytes ShareGrant::to_bytes() const {
  // Writes the id even if the grant was read with the secret in its place. The signature still
  // holds, because it covers the id.
  return frame({node, id, encode(expires), encode(uses), operator_key, signature});
}

bool ShareGrant::is_signed() const {
  // Shows that the holder of `operator_key` signed these fields. Whether that key may share this
  // server, and whether the grant has expired, are separate questions.
  return operator_key.verify(share_message(node, id, expires, uses), signature);
}

Result<AdoptRequest> AdoptRequest::from_bytes(ByteView bytes) {
  const auto parts = KLV_TRY(unframe_counted(bytes, 2, 2, "adopt needs the log and the share secret"));
  const auto secret = ShareSecret::from_bytes(parts[1]);
  if (!secret) return fail("secret must be 32 bytes");
  return AdoptRequest{parts[0], *secret};
}

Bytes AdoptRequest::to_bytes() const { return frame({log, secret}); }

}  // namespace klv::proto
