/*
 * Reads and writes sync requests, whose frame holds the credentials' parts first and then one part
 * for each change. SyncParts does the first stage of reading and leaves the changes as views;
 * SyncRequest::from_bytes adds the second and decodes them.
 */
#include "core/proto/sync_request.h"

#include "core/proto/changes.h"
#include "core/proto/frame.h"

namespace klv::proto {

SyncRequest SyncRequest::sign(const netstate::NetworkId& network, const SecretKey& signer, UnixTime time,
                              std::vector<Hash> have, std::vector<netstate::Change> changes) {
  return {Credentials::sign(network, signer, time, std::move(have)), std::move(changes)};
}

Result<SyncRequest> SyncRequest::from_bytes(ByteView bytes) {
  SyncParts parts = KLV_TRY(SyncParts::from_bytes(bytes));
  auto changes = KLV_TRY(decode_change_parts(parts.changes));
  // Only the Credentials base is moved out of `parts`; its undecoded views are left behind.
  return SyncRequest{std::move(parts), std::move(changes)};
}

Result<SyncParts> SyncParts::from_bytes(ByteView bytes) {
  std::vector<ByteView> parts = KLV_TRY(unframe(bytes));
  if (parts.size() < part_count) return fail("sync needs key, time, signature and have");
  Credentials credentials = KLV_TRY(from_parts(std::span(parts).first<part_count>()));
  // The credentials are read first, because erasing shifts the views that the span above refers
  // to.
  parts.erase(parts.begin(), parts.begin() + part_count);
  return SyncParts{std::move(credentials), std::move(parts)};
}

Bytes SyncRequest::to_bytes() const {
  Bytes bytes = to_frame();
  append(bytes, encode_changes(changes));
  return bytes;
}

}  // namespace klv::proto
