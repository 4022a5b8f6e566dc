/*
 * Builds the paths of the agent's API and takes the share id back out of an adoption path.
 */
#include "core/proto/paths.h"

#include "core/crypto/hash.h"

namespace klv::proto {
namespace {

constexpr std::string_view api_tag = "klv-api-v1";
constexpr std::string_view adopt_start = "/_klv/share/";
constexpr std::string_view adopt_end = "/adopt";

}  // namespace

std::string api_prefix(const netstate::NetworkId& network) {
  const Hash digest = Hash::of({bytes_of(api_tag), network});
  return fmt::format("/_klv/{}/", base64url::encode(ByteView(digest).first(16)));
}

std::string api_path(const netstate::NetworkId& network, std::string_view route) {
  return api_prefix(network).append(route);
}

std::string adopt_path(std::string_view share_id) {
  return fmt::format("{}{}{}", adopt_start, share_id, adopt_end);
}

std::optional<std::string_view> parse_adopt_path(std::string_view path) {
  if (!path.starts_with(adopt_start)) return std::nullopt;
  // Removing the start before testing the end keeps the two from sharing a slash:
  // "/_klv/share/adopt" is refused.
  path.remove_prefix(adopt_start.size());
  if (!path.ends_with(adopt_end)) return std::nullopt;
  path.remove_suffix(adopt_end.size());
  // This points into the caller's text and may be empty or contain slashes, since its form is not
  // checked.
  return path;
}

}  // namespace klv::proto
