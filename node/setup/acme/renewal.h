#pragma once

#include <string>

#include "core/base/files.h"

namespace klv::acme {

struct CertArgs {
  std::string domain;
  fs::path etc;
  /// The unit to restart once a new certificate is installed, if any.
  std::string restart;
  bool staging = false;
  bool force = false;
};

/// Gets the TLS front a publicly trusted certificate, unless it has a fresh one. The key stays, and with it
/// the pin.
///
/// A new account is made at the directory that KLV_ACME_DIRECTORY names, if that is set.
Result<> run(const CertArgs& args);

}  // namespace klv::acme
