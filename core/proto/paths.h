#pragma once

#include <optional>
#include <string>

#include "core/netstate/ids.h"

namespace klv::proto {

/// Where a network's routes lie, with "/" at both ends. Only someone who knows the id can form it, and it
/// does not give the id away.
std::string api_prefix(const netstate::NetworkId& network);

/// The words that follow the prefix.
namespace route {
constexpr std::string_view join = "join";
constexpr std::string_view sync = "sync";
constexpr std::string_view share = "share";
constexpr std::string_view share_revoke = "share-revoke";
constexpr std::string_view unshare = "unshare";
constexpr std::string_view networks = "networks";
constexpr std::string_view node_record = "node-record";
}  // namespace route

std::string api_path(const netstate::NetworkId& network, std::string_view route);

/// `share_id` is the id's text form.
std::string adopt_path(std::string_view share_id);
/// The share id in a path of that form.
std::optional<std::string_view> parse_adopt_path(std::string_view path);

}  // namespace klv::proto
