#pragma once

#include "core/base/files.h"
#include "core/crypto/hash.h"

namespace klv::node {

/// The TLS front's files in the configuration folder.
struct TlsFiles {
  fs::path folder;

  fs::path certificate() const { return folder / "tls.crt"; }
  fs::path key() const { return folder / "tls.key"; }
  /// When a certificate from an authority was last installed.
  fs::path issued_at() const { return folder / "tls.crt.issued"; }
  /// The certificate that the first of those replaced.
  fs::path self_signed_copy() const { return folder / "tls.crt.selfsigned"; }

  /// The key pin of the certificate.
  Result<Hash> pin() const;
};

}  // namespace klv::node
