#include "node/agent/upload.h"

#include "core/proto/sync_request.h"

namespace klv::agent {

Result<Upload> Upload::read(ByteView body) {
  const proto::SyncParts request = KLV_TRY(proto::SyncParts::from_bytes(body));
  return Upload(static_cast<const proto::Credentials&>(request), ChangeBatch(request.changes));
}

}  // namespace klv::agent
