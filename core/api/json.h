#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace klv::api {

using Json = nlohmann::json;

/// An array of what `describe` makes of each element.
Json array_of(const auto& elements, auto describe) {
  Json array = Json::array();
  for (const auto& element : elements) array.push_back(describe(element));
  return array;
}

}  // namespace klv::api

/// An absent value is written as null.
template <class T>
struct nlohmann::adl_serializer<std::optional<T>> {
  static void to_json(json& to, const std::optional<T>& value) { to = value ? json(*value) : json(); }
};
