#pragma once

#include "core/proto/node_record.h"
#include "core/proto/share.h"

namespace klv::api {

/// What an operator hands to the admin of another network: "klv://share/" and these fields. docs/formats.md
/// has their form.
struct ShareCode {
  proto::ShareGrant grant;
  proto::ShareSecret secret;
  /// As the node signed it.
  Bytes signed_record;
  proto::NodeRecord record;

  /// A new share of `node`, which has signed the record.
  static Result<ShareCode> issue(const SecretKey& operator_key, const PublicKey& node, Bytes signed_record,
                                 UnixTime expires, uint32_t uses);

  /// Checks the node's signature and the operator's, but not the time.
  static Result<ShareCode> parse(std::string_view text);
  std::string to_text() const;

  bool has_expired(UnixTime now) const { return now >= grant.expires; }
};

}  // namespace klv::api
