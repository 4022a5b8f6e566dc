#include "node/agent/self_info.h"

#include "core/base/key_value.h"
#include "core/base/text.h"

namespace klv::agent {
namespace {

std::vector<std::string> parse_list(std::string_view text) {
  std::vector<std::string> items;
  for (const std::string_view piece : split(text, ',')) {
    if (const std::string_view item = trim(piece); !item.empty()) items.emplace_back(item);
  }
  return items;
}

}  // namespace

SelfInfo SelfInfo::parse(std::string_view text) {
  SelfInfo info;
  for (const std::string_view line : lines(text)) {
    const auto [key, value] = KeyValue::parse(line).value_or(KeyValue());
    if (key == "endpoints") {
      info.endpoints = parse_list(value);
    } else if (key == "tls_pin") {
      const auto pin = Hash::from_base64(value);
      info.tls_pin = pin ? std::optional(*pin) : std::nullopt;
    } else if (key == "country" && !value.empty()) {
      info.country = value;
    } else if (key == "time_zone" && !value.empty()) {
      info.time_zone = value;
    }
  }
  return info;
}

std::string SelfInfo::format() const {
  return fmt::format("endpoints = {}\ntls_pin = {}\ncountry = {}\ntime_zone = {}\n",
                     fmt::join(endpoints, ","), tls_pin ? tls_pin->to_base64() : "", country.value_or(""),
                     time_zone.value_or(""));
}

}  // namespace klv::agent
