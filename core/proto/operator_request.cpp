/*
 * Binds an optional payload to signed credentials. Signing and reading both compute the expected
 * `have` with have_for, so a payload that was changed, added or removed no longer matches the
 * signed list.
 */
#include "core/proto/operator_request.h"

#include "core/proto/frame.h"

namespace klv::proto {
namespace {

std::vector<Hash> have_for(const std::optional<Bytes>& payload) {
  if (!payload) return {};
  return {Hash::of({*payload})};
}

}  // namespace

OperatorRequest OperatorRequest::sign(const netstate::NetworkId& network, const SecretKey& signer,
                                      UnixTime time, std::optional<Bytes> payload) {
  // Braces evaluate from left to right, so the payload is hashed before it is moved from.
  return {Credentials::sign(network, signer, time, have_for(payload)), std::move(payload)};
}

Result<OperatorRequest> OperatorRequest::from_bytes(ByteView bytes) {
  const auto parts = KLV_TRY(unframe_counted(bytes, part_count, part_count + 1,
                                             "operator request needs key, time, signature, have[, payload]"));
  OperatorRequest request{KLV_TRY(from_parts(std::span(parts).first<part_count>()))};
  // An empty last part is a payload of no bytes, which differs from no payload and still needs its
  // hash in `have`.
  if (parts.size() > part_count) request.payload = copy_of(parts.back());
  if (request.have != have_for(request.payload)) return fail("have must be [SHA-256(payload)]");
  return request;
}

Bytes OperatorRequest::to_bytes() const {
  Bytes bytes = to_frame();
  if (payload) append(bytes, frame({*payload}));
  return bytes;
}

}  // namespace klv::proto
