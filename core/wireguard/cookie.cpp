/*
 * Computes and checks the two macs that end a handshake message, and trades cookies under load.
 * The sender stamps each message and keeps its mac1, to which a cookie reply is bound. The
 * receiver answers with an encrypted cookie once too many messages come within a second, and the
 * sender then proves its address by using that cookie for mac2.
 */
#include "core/wireguard/cookie.h"

#include "core/crypto/hash.h"
#include "core/crypto/random.h"
#include "core/wireguard/limits.h"

namespace klv::wireguard {
namespace {

ByteView before_mac1(ByteView message) { return message.first(message.size() - sizeof(Macs)); }
ByteView before_mac2(ByteView message) { return message.first(message.size() - sizeof(Mac)); }
auto mac1_of(auto message) { return message.last(sizeof(Macs)).first(sizeof(Mac)); }
auto mac2_of(auto message) { return message.last(sizeof(Mac)); }

Index sender_of(ByteView message) {
  // One offset serves both kinds, so the sender can be read without knowing which message this is.
  static_assert(offsetof(Initiation, sender) == offsetof(Response, sender));
  return Index{load_le<uint32_t>(&message[offsetof(Initiation, sender)])};
}

}  // namespace

CookieKeys::CookieKeys(const WgPublicKey& receiver)
    : mac1(blake2s({bytes_of("mac1----"), receiver})), reply(blake2s({bytes_of("cookie--"), receiver})) {}

void CookieJar::stamp(MutableByteView message, Uptime now) {
  last_mac1_ = keyed_blake2s(keys_.mac1, {before_mac1(message)});
  std::ranges::copy(*last_mac1_, mac1_of(message).begin());
  // mac2 also covers mac1, so mac1 must already be in place. Without a live cookie mac2 is all
  // zeros.
  const Mac mac2 = now < cookie_expires_ ? keyed_blake2s(cookie_, {before_mac2(message)}) : Mac{};
  std::ranges::copy(mac2, mac2_of(message).begin());
}

void CookieJar::accept(CookieReply reply, Uptime now) {
  // The stamped mac1 is the associated data, so a reply to any other message fails to open.
  if (!last_mac1_ || !xaead::open(keys_.reply, reply.nonce, reply.cookie, *last_mac1_)) return;
  std::copy_n(reply.cookie.begin(), cookie_.size(), cookie_.begin());
  cookie_expires_ = now + cookie_lifetime;
  // A second reply to the same message is then ignored.
  last_mac1_.reset();
}

bool CookieGuard::has_mac1(ByteView message) const {
  return equal_in_constant_time(mac1_of(message), keyed_blake2s(keys_.mac1, {before_mac1(message)}));
}

std::optional<CookieReply> CookieGuard::challenge(ByteView message, ByteView source, Uptime now) {
  if (!count_load(now)) return std::nullopt;
  const Mac cookie = cookie_for(source, now);
  if (equal_in_constant_time(mac2_of(message), keyed_blake2s(cookie, {before_mac2(message)})))
    return std::nullopt;

  CookieReply reply{.receiver = sender_of(message)};
  random_bytes(reply.nonce);
  std::ranges::copy(cookie, reply.cookie.begin());
  xaead::seal(keys_.reply, reply.nonce, reply.cookie, mac1_of(message));
  return reply;
}

bool CookieGuard::count_load(Uptime now) {
  // The window opens with the first message after the old one ends, so a quiet spell costs
  // nothing.
  if (now >= count_expires_) {
    count_expires_ = now + 1s;
    count_ = 0;
  }
  return ++count_ > handshakes_before_load;
}

// The cookie is recomputed from the source each time, so nothing is stored per sender. Cookies
// made under an earlier secret stop matching once it is replaced.
Mac CookieGuard::cookie_for(ByteView source, Uptime now) {
  if (now >= secret_expires_) {
    random_bytes(secret_.bytes);
    secret_expires_ = now + cookie_secret_lifetime;
  }
  return keyed_blake2s(secret_, {source});
}

}  // namespace klv::wireguard
