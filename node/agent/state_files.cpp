#include "node/agent/state_files.h"

#include "core/base/key_value.h"
#include "core/base/text.h"

namespace klv::agent {
namespace {

fs::path operators_file(const fs::path& state) { return state / "operators"; }
fs::path left_file(const fs::path& state) { return state / "left"; }
fs::path meta_file(const fs::path& dir) { return dir / "meta"; }
fs::path shares_dir(const fs::path& state) { return state / "shares"; }

/// The value on the last line that has this key.
std::string_view value_of(std::string_view key, std::string_view text) {
  std::string_view value;
  for (const std::string_view line : lines(text)) {
    if (const auto pair = KeyValue::parse(line); pair && pair->key == key) value = pair->value;
  }
  return value;
}

std::vector<PublicKey> parse_operators(std::string_view text) {
  std::vector<PublicKey> keys;
  for (const std::string_view line : lines(text)) {
    if (const auto key = PublicKey::from_base64(trim(line))) keys.push_back(*key);
  }
  return keys;
}

std::optional<Share> parse_share(std::string_view text) {
  const auto operator_key = PublicKey::from_base64(value_of("operator", text));
  const auto expires = parse_unsigned<UnixTime>(value_of("expires", text));
  const auto uses = parse_unsigned<uint32_t>(value_of("uses", text));
  if (!operator_key || !expires || !uses) return std::nullopt;
  return Share{*operator_key, *expires, *uses};
}

std::string format_share(const Share& share) {
  return fmt::format("expires = {}\nuses = {}\noperator = {}\n", share.expires, share.uses,
                     share.operator_key.to_base64());
}

}  // namespace

Result<SecretKey> read_node_key(const fs::path& state) {
  const fs::path file = node_key_file(state);
  Bytes seed = KLV_TRY(with_context(read_file(file), "read {}", file));
  auto key = SecretKey::from_bytes(seed);
  wipe(seed);
  if (!key) return fail("node.key must be 32 bytes");
  return key;
}

std::vector<PublicKey> read_operators(const fs::path& state) {
  return parse_operators(read_text(operators_file(state)).value_or(""));
}

Result<bool> add_operator(const fs::path& state, std::string_view key) {
  const auto added = PublicKey::from_base64(trim(key));
  if (!added) return fail("operator key must be 32 bytes, base64");
  KLV_TRY(make_folder(state));
  const UniqueFd lock = KLV_TRY(lock_exclusive(state));

  const fs::path file = operators_file(state);
  const auto current = KLV_TRY(with_context(read_text_if_present(file), "read {}", file));
  std::vector<PublicKey> keys = parse_operators(current.value_or(""));
  if (std::ranges::count(keys, *added) > 0) return false;
  keys.push_back(*added);

  std::string text;
  for (const PublicKey& each : keys) text += each.to_base64() + '\n';
  KLV_TRY(with_context(write_atomic(file, text), "write {}", file));
  return true;
}

std::set<NetworkId> read_left(const fs::path& state) {
  const std::string text = read_text(left_file(state)).value_or("");
  std::set<NetworkId> left;
  for (const std::string_view line : lines(text)) {
    if (const auto id = NetworkId::from_hex(trim(line))) left.insert(*id);
  }
  return left;
}

Result<> write_left(const fs::path& state, const std::set<NetworkId>& left) {
  std::string text;
  for (const NetworkId& id : left) text += id.to_hex() + '\n';
  return write_atomic(left_file(state), text);
}

Meta read_meta(const fs::path& dir) {
  const std::string text = read_text(meta_file(dir)).value_or("");
  return {parse_unsigned<UnixTime>(value_of("since", text)).value_or(0), value_of("adopted", text) == "1"};
}

Result<> write_meta(const fs::path& dir, const Meta& meta) {
  return write_atomic(meta_file(dir), fmt::format("since = {}\nadopted = {:d}\n", meta.since, meta.adopted));
}

Shares read_shares(const fs::path& state) {
  Shares shares;
  for (const std::string& name : list_folder(shares_dir(state)).value_or(std::vector<std::string>())) {
    const bool is_temporary = name.starts_with('.');
    if (is_temporary || !is_utf8(name)) continue;
    const std::string text = read_text(shares_dir(state) / name).value_or("");
    if (const auto share = parse_share(text)) shares.emplace(name, *share);
  }
  return shares;
}

Result<> write_shares(const fs::path& state, const Shares& shares) {
  const fs::path dir = shares_dir(state);
  KLV_TRY(make_folder(dir));
  for (const std::string& name : KLV_TRY(list_folder(dir))) {
    if (is_utf8(name) && !shares.contains(name)) KLV_TRY(remove_durably(dir / name));
  }
  for (const auto& [id, share] : shares) KLV_TRY(write_atomic(dir / id, format_share(share)));
  return {};
}

}  // namespace klv::agent
