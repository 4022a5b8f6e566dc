#include "core/obfs/params.h"

#include <algorithm>
#include <bitset>
#include <set>

#include "core/base/binary.h"
#include "core/base/text.h"
#include "core/crypto/hash.h"

namespace klv::obfs {
namespace {

constexpr std::array<std::string_view, 11> keys = {"Jc", "Jmin", "Jmax", "S1", "S2", "S3",
                                                   "S4", "H1",   "H2",   "H3", "H4"};

/// In the order of `keys`.
auto values_of(auto& p) {
  return std::array{&p.jc,   &p.jmin, &p.jmax, &p.s[0], &p.s[1], &p.s[2],
                    &p.s[3], &p.h[0], &p.h[1], &p.h[2], &p.h[3]};
}

std::optional<size_t> index_of(std::string_view key) {
  const auto found = std::ranges::find_if(keys, [&](auto known) { return equals_ignoring_case(known, key); });
  return found == keys.end() ? std::nullopt : std::optional<size_t>(found - keys.begin());
}

Result<uint32_t> parse_value(std::string_view key, std::string_view text) {
  if (const auto number = parse_number<uint32_t>(text)) return *number;
  if (!text.empty() && text.find_first_not_of("0123456789") == text.npos) return fail("{} too large", key);
  return fail("`{}` is not a valid number", key);
}

Result<> check_junk(const Params& params) {
  if (params.jc > Params::max_junk_count) return fail("Jc too large");
  if (params.jmax > Params::max_handshake_datagram) return fail("Jmax too large");
  if (params.jmin > params.jmax) return fail("Jmin must not exceed Jmax");
  if (params.jc > 0 && params.jmin == 0) return fail("Jmin must be at least 1");
  return {};
}

Result<> check_prefixes(const Params& params) {
  for (const Kind kind : {initiation, response, cookie_reply}) {
    const size_t size = params.s[kind] + message_size[kind];
    if (params.s[kind] < Params::min_handshake_prefix) {
      return fail("S{} must be at least {}", kind + 1, Params::min_handshake_prefix);
    }
    if (size > Params::max_handshake_datagram) return fail("S{} too large", kind + 1);
    if (std::ranges::count(message_size, size) > 0) {
      return fail("S{} gives a datagram the size of a WireGuard handshake", kind + 1);
    }
  }
  if (params.s[data] > Params::max_data_prefix) return fail("S4 too large");
  return {};
}

Result<> check(const Params& params) {
  KLV_TRY(check_junk(params));
  KLV_TRY(check_prefixes(params));
  if (std::set(params.h.begin(), params.h.end()).size() != params.h.size()) {
    return fail("H1..H4 must be distinct");
  }
  return {};
}

}  // namespace

Params Params::generate(FastRandom& random) {
  const auto draw = [&](uint32_t low, uint32_t high) -> uint32_t { return random.between(low, high); };
  Params params;
  do {
    params.jc = draw(3, 8);
    params.jmin = draw(32, 96);
    params.jmax = draw(400, 900);
    params.s = {draw(16, 160), draw(16, 160), draw(16, 96), draw(4, 20)};
    for (uint32_t& header : params.h) header = draw(5, UINT32_MAX);
  } while (!check(params));
  return params;
}

Result<Params> Params::from_kv(std::span<const KeyValue> pairs) {
  Params params;
  std::bitset<keys.size()> given;
  for (const KeyValue& pair : pairs) {
    const std::string_view key = trim(pair.key);
    const auto index = index_of(key);
    if (!index) return fail("unknown key `{}`", key);
    *values_of(params)[*index] = KLV_TRY(parse_value(key, trim(pair.value)));
    given.set(*index);
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!given[i]) return fail("missing `{}`", keys[i]);
  }
  KLV_TRY(check(params));
  return params;
}

Result<Params> Params::parse(std::string_view text) { return from_kv(KLV_TRY(parse_key_values(text))); }

bool Params::is_key(std::string_view key) { return index_of(key).has_value(); }

std::vector<std::string> Params::to_kv() const {
  std::vector<std::string> kv;
  kv.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    kv.push_back(fmt::format("{} = {}", keys[i], *values_of(*this)[i]));
  return kv;
}

std::string Params::to_text() const { return fmt::format("{}\n", fmt::join(to_kv(), "\n")); }

Secret<32> Params::derive(std::string_view tag) const {
  Writer layout;
  for (const uint32_t* value : values_of(*this)) layout.write(*value);
  Secret<32> secret;
  secret.bytes = blake2s({bytes_of(tag), layout.take()});
  return secret;
}

}  // namespace klv::obfs
