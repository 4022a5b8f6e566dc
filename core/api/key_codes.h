#pragma once

#include <optional>

#include "core/crypto/signing.h"

// Keys in the forms that people pass on and write down.

namespace klv::api {

/// "klvadmin1:" and the key: what a member hands to the owner to become an admin.
std::string admin_code(const PublicKey& key);
/// Such a code, or the bare key in base64.
Result<PublicKey> parse_admin(std::string_view text);

/// The root key as 24 BIP39 words.
std::string recovery_phrase(const SecretKey& root);
/// "klvroot1:" and the same key, for a QR code.
std::string root_code(const SecretKey& root);
/// Either of the two. The words may be in any case.
std::optional<SecretKey> parse_root(std::string_view text);

}  // namespace klv::api
