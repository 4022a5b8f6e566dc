#pragma once

#include "core/wireguard/messages.h"
#include "core/wireguard/moment.h"

// What keeps a flood of handshake messages cheap. mac1 shows that the sender knows the receiver's public key.
// mac2 shows that it can be reached at its address, and is asked for only under load.
//
// `message` is always a whole initiation or response.

namespace klv::wireguard {

/// The two keys that follow from a receiver's public key.
struct CookieKeys {
  explicit CookieKeys(const WgPublicKey& receiver);

  std::array<uint8_t, 32> mac1;
  std::array<uint8_t, 32> reply;
};

/// The sender's side.
class CookieJar {
 public:
  explicit CookieJar(const WgPublicKey& remote) : keys_(remote) {}

  /// Fills in the macs.
  void stamp(MutableByteView message, Uptime now);
  /// Keeps the cookie, if this answers the message that was stamped last.
  void accept(CookieReply reply, Uptime now);

 private:
  CookieKeys keys_;
  std::optional<Mac> last_mac1_;
  Mac cookie_{};
  Uptime cookie_expires_ = Uptime::min();
};

/// The receiver's side. `source` is the sender's address and port, in any fixed form.
class CookieGuard {
 public:
  explicit CookieGuard(const WgPublicKey& local) : keys_(local) {}

  bool has_mac1(ByteView message) const;

  /// Counts the message towards the load, and gives the reply to send when it may not be worked on yet.
  std::optional<CookieReply> challenge(ByteView message, ByteView source, Uptime now);

 private:
  /// Whether this message is one too many.
  bool count_load(Uptime now);
  Mac cookie_for(ByteView source, Uptime now);

  CookieKeys keys_;
  Secret<32> secret_;
  Uptime secret_expires_ = Uptime::min();
  Uptime count_expires_ = Uptime::min();
  unsigned count_ = 0;
};

}  // namespace klv::wireguard
