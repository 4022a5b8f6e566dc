#include "core/api/key_codes.h"

#include "core/api/pasted_text.h"
#include "core/base/text.h"
#include "core/crypto/hash.h"

namespace klv::api {
namespace {

constexpr std::string_view admin_prefix = "klvadmin1:";
constexpr std::string_view root_prefix = "klvroot1:";

constexpr size_t word_bits = 11;
constexpr size_t phrase_words = 24;

/// In alphabetical order.
constexpr std::array<std::string_view, 1 << word_bits> word_list = {
#include "bip39_english.inc"
};
static_assert(word_list.back() == "zoo");

/// What the words spell, highest bit first: the key, and the first byte of its digest.
using Spelling = Secret<SecretKey::size + 1>;

Spelling spelling_of(ByteView seed) {
  Spelling spelling;
  std::ranges::copy(seed, spelling.bytes.begin());
  spelling.bytes.back() = Hash::of({seed}).bytes.front();
  return spelling;
}

std::optional<SecretKey> parse_phrase(std::string_view text) {
  const auto typed = pasted_words(text);
  if (typed.size() != phrase_words) return std::nullopt;

  Spelling spelling;
  size_t bit = 0;
  for (const std::string& word : typed) {
    const auto found = std::ranges::find(word_list, to_lower(word));
    if (found == word_list.end()) return std::nullopt;
    const size_t number = found - word_list.begin();
    for (size_t place = word_bits; place-- > 0; ++bit)
      spelling.bytes[bit / 8] |= (number >> place & 1) << (7 - bit % 8);
  }
  const ByteView seed = ByteView(spelling).first(SecretKey::size);
  if (!equal_in_constant_time(spelling, spelling_of(seed))) return std::nullopt;
  return *SecretKey::from_bytes(seed);
}

}  // namespace

std::string admin_code(const PublicKey& key) { return std::string(admin_prefix) + base64url::encode(key); }

Result<PublicKey> parse_admin(std::string_view text) {
  const auto code = pasted_after(admin_prefix, text);
  const auto bytes = code ? base64url::decode(*code) : base64::decode(text);
  if (!bytes) return fail("the admin code is damaged");
  return PublicKey::from_bytes(*bytes);
}

std::string recovery_phrase(const SecretKey& root) {
  const Spelling spelling = spelling_of(root.seed());
  std::string phrase;
  for (size_t bit = 0; bit < phrase_words * word_bits;) {
    size_t number = 0;
    for (size_t place = 0; place < word_bits; ++place, ++bit)
      number = number << 1 | (spelling.bytes[bit / 8] >> (7 - bit % 8) & 1);
    phrase.append(phrase.empty() ? "" : " ").append(word_list[number]);
  }
  return phrase;
}

std::string root_code(const SecretKey& root) {
  return std::string(root_prefix) + base64url::encode(root.seed());
}

std::optional<SecretKey> parse_root(std::string_view text) {
  const auto code = pasted_after(root_prefix, text);
  if (!code) return parse_phrase(text);
  const auto key = SecretKey::from_bytes(base64url::decode(*code).value_or(Bytes()));
  return key ? std::optional(*key) : std::nullopt;
}

}  // namespace klv::api
