#include "node/common/tls_files.h"

#include "core/transport/pin.h"
#include "node/common/pem.h"

namespace klv::node {

Result<Hash> TlsFiles::pin() const {
  const std::string text = KLV_TRY(with_context(read_text(certificate()), "read {}", certificate()));
  const auto chain = KLV_TRY(with_context(pem::certificates(text), "tls.crt is not an X.509 certificate"));
  if (chain.empty()) return fail("no certificate in tls.crt");
  const auto pin = transport::key_pin(transport::to_der(*chain.front()));
  if (!pin) return fail("tls.crt is not an X.509 certificate");
  return *pin;
}

}  // namespace klv::node
