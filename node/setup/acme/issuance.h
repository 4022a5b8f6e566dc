#pragma once

#include "node/setup/acme/account.h"

namespace klv::acme {

/// Takes one order from its start to the chain in PEM. The TLS front must be running, to answer the
/// challenge.
Result<std::string> issue(Account& account, std::string_view domain, EVP_PKEY& key);

}  // namespace klv::acme
