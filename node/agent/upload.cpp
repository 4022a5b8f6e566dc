#include "node/agent/upload.h"

#include <unordered_set>

#include "core/proto/sync_request.h"

namespace klv::agent {

using netstate::Change;

Result<Upload> Upload::read(ByteView body) {
  proto::SyncParts request = KLV_TRY(proto::SyncParts::from_bytes(body));
  Upload upload;
  upload.credentials_ = static_cast<const proto::Credentials&>(request);
  upload.parts_.reserve(request.changes.size());

  // The same change in another form differs only in its signature, which the hash leaves out.
  std::unordered_set<Hash, BytesHash> seen;
  for (const ByteView bytes : request.changes) {
    const auto hash = Change::hash_of(bytes);
    if (!hash || seen.insert(*hash).second) upload.parts_.push_back({hash, bytes});
  }
  return upload;
}

void Upload::drop_held(const std::function<bool(const Hash&)>& is_held) {
  std::erase_if(parts_, [&](const Part& part) { return part.hash && is_held(*part.hash); });
}

Result<> Upload::check() {
  std::vector<Change> decoded;
  decoded.reserve(parts_.size());
  for (const Part& part : parts_) decoded.push_back(KLV_TRY(Change::from_bytes(part.bytes)));
  changes_ = netstate::verified(decoded);
  rejected_ = decoded.size() - changes_.size();
  return {};
}

}  // namespace klv::agent
