#pragma once

#include "core/wireguard/messages.h"
#include "core/wireguard/moment.h"
#include "core/wireguard/transcript.h"

namespace klv::wireguard {

enum class Role { initiator, responder };

/// The outcome of a handshake, as one side sees it.
struct SessionKeys {
  Role role;
  Index local;
  Index remote;
  Secret<32> sending;
  Secret<32> receiving;
};

/// Noise IKpsk2 with one peer, in both roles. The messages' macs are left to `CookieJar` and `CookieGuard`.
class Handshake {
 public:
  /// Fails for a remote key of small order.
  static Result<Handshake> between(const WgPrivateKey& local, const WgPublicKey& remote);

  const WgPublicKey& local_key() const { return local_public_; }
  const WgPublicKey& remote_key() const { return remote_; }

  /// Begins a handshake, in place of any that is under way.
  Initiation initiate(Index index, std::chrono::system_clock::time_point wall);
  /// Nothing unless this answers the latest initiation, for the first time.
  std::optional<SessionKeys> complete(const Response& response);
  /// Wipes the secrets of the handshake that is under way.
  void abandon() { pending_.reset(); }

  /// Nothing for an initiation that is forged, from someone else, or no newer than the last.
  std::optional<std::pair<Response, SessionKeys>> respond(const Initiation& initiation, Index index);

 private:
  struct Pending {
    Index index;
    WgPrivateKey ephemeral;
    Transcript transcript;
  };

  Handshake(const WgPrivateKey& local, const WgPublicKey& remote, const Secret<32>& static_agreement);

  Timestamp next_timestamp(std::chrono::system_clock::time_point wall);
  std::optional<Transcript> accept(const Initiation& initiation);

  WgPrivateKey local_;
  WgPublicKey local_public_;
  WgPublicKey remote_;
  Secret<32> static_agreement_;

  std::optional<Pending> pending_;
  std::chrono::nanoseconds last_stamped_{};
  Timestamp last_accepted_{};
};

}  // namespace klv::wireguard
