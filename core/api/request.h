#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/unix_time.h"
#include "core/crypto/signing.h"

namespace klv::api {

/// Reads the fields of a JSON object, which must outlive it. Texts come trimmed, and one that is blank counts
/// as absent, as does a value of another type.
class Request {
 public:
  explicit Request(const nlohmann::json& fields) : fields_(&fields) {}

  /// Fails with "missing" and the key.
  Result<std::string> text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;

  /// A whole number that is not negative.
  std::optional<uint64_t> number(std::string_view key) const;
  /// The same, where a value that is there and not such a number fails, rather than count as absent.
  Result<std::optional<uint64_t>> whole_number(std::string_view key) const;
  bool flag(std::string_view key) const;

  /// An absent list is empty. Anything else that is not a list of texts is a failure.
  Result<std::vector<std::string>> texts(std::string_view key) const;
  Result<std::vector<Request>> objects(std::string_view key) const;
  /// Without any field where there is no such object.
  Request object(std::string_view key) const;

  /// Any key that is written in base64.
  template <class Key>
  Result<Key> key(std::string_view name) const {
    return Key::from_base64(KLV_TRY(text(name)));
  }
  template <class Key>
  Result<std::optional<Key>> optional_key(std::string_view name) const {
    if (!optional_text(name)) return std::nullopt;
    return KLV_TRY(key<Key>(name));
  }
  Result<std::vector<PublicKey>> public_keys(std::string_view name) const;

  /// The caller's own key of that role, "device" or "admin": given as it is, or by its secret.
  Result<std::optional<PublicKey>> identity(std::string_view role) const;

  /// "now", or else the clock.
  Result<UnixTime> now() const;

  /// The value as it stands; null where there is none.
  const nlohmann::json& operator[](std::string_view key) const;

 private:
  const nlohmann::json* fields_;
};

}  // namespace klv::api
