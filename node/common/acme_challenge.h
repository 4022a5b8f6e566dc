#pragma once

#include <algorithm>
#include <cctype>

#include "core/base/files.h"

// How `cert` hands a TLS-ALPN-01 challenge certificate to the running TLS front: in a file for each name.

namespace klv::acme {

inline constexpr std::string_view challenge_protocol = "acme-tls/1";
inline constexpr std::string_view challenge_folder = "/run/kalvoren/acme";

/// Such a name cannot lead out of the folder.
inline bool valid_name(std::string_view name) {
  const auto allowed = [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; };
  return !name.empty() && name.size() <= 253 && std::ranges::all_of(name, allowed) && !name.contains("..");
}

/// It holds the certificate and its key, in PEM. `name` must be valid.
inline fs::path challenge_file(std::string_view name, const fs::path& folder = challenge_folder) {
  return folder / fmt::format("{}.pem", name);
}

}  // namespace klv::acme
