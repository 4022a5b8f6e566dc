#include "core/api/request.h"

#include "core/api/json.h"
#include "core/base/text.h"

namespace klv::api {

const Json& Request::operator[](std::string_view key) const {
  static const Json absent;
  const auto found = fields_->find(key);
  return found == fields_->end() ? absent : *found;
}

std::optional<std::string> Request::optional_text(std::string_view key) const {
  const auto* text = (*this)[key].get_ptr<const std::string*>();
  if (!text || trim(*text).empty()) return std::nullopt;
  return std::string(trim(*text));
}

Result<std::string> Request::text(std::string_view key) const {
  if (auto found = optional_text(key)) return std::move(*found);
  return fail("missing {}", key);
}

std::optional<uint64_t> Request::number(std::string_view key) const {
  const Json& value = (*this)[key];
  return value.is_number_unsigned() ? std::optional(value.get<uint64_t>()) : std::nullopt;
}

Result<std::optional<uint64_t>> Request::whole_number(std::string_view key) const {
  const Json& value = (*this)[key];
  if (value.is_null()) return std::nullopt;
  if (!value.is_number_integer() || (!value.is_number_unsigned() && value.get<int64_t>() < 0))
    return fail("{} must be a whole number, not {}", key, value.dump());
  return value.get<uint64_t>();
}

Result<UnixTime> Request::now() const {
  // Years of four digits, and far from where an expiry that adds to it could wrap.
  constexpr UnixTime end_of_9999 = 253'402'300'799;
  const auto now = KLV_TRY(whole_number("now"));
  if (now && *now > end_of_9999) return fail("now must be a time before the year 10000, not {}", *now);
  return now.value_or(unix_now());
}

bool Request::flag(std::string_view key) const { return (*this)[key] == true; }

Result<std::vector<std::string>> Request::texts(std::string_view key) const {
  const Json& list = (*this)[key];
  if (list.is_null()) return {};
  if (!list.is_array() || !std::ranges::all_of(list, &Json::is_string))
    return fail("{} must be a list of texts", key);
  std::vector<std::string> texts;
  for (const Json& text : list) texts.emplace_back(trim(text.get_ref<const std::string&>()));
  return texts;
}

Result<std::vector<Request>> Request::objects(std::string_view key) const {
  const Json& list = (*this)[key];
  if (!list.is_null() && !list.is_array()) return fail("{} must be a list", key);
  return std::vector<Request>(list.begin(), list.end());
}

Request Request::object(std::string_view key) const { return Request((*this)[key]); }

Result<std::vector<PublicKey>> Request::public_keys(std::string_view name) const {
  std::vector<PublicKey> keys;
  for (const std::string& text : KLV_TRY(texts(name))) keys.push_back(KLV_TRY(PublicKey::from_base64(text)));
  return keys;
}

Result<std::optional<PublicKey>> Request::identity(std::string_view role) const {
  if (const auto given = KLV_TRY(optional_key<PublicKey>(role))) return given;
  const auto secret = KLV_TRY(optional_key<SecretKey>(fmt::format("{}_secret", role)));
  return secret ? std::optional(secret->public_key()) : std::nullopt;
}

}  // namespace klv::api
