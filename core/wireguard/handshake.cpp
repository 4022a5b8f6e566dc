/*
 * Runs both sides of a Noise handshake with a single known peer and ends in a pair of session
 * keys. `initiate` leaves its ephemeral key and transcript pending, the other side's `respond`
 * checks the initiation and derives its keys at once, and `complete` finishes the pending half.
 * Both sides must mix the same values into their transcripts in the same order, or the next sealed
 * field will not open. Timestamps keep an old initiation from being accepted again.
 */
#include "core/wireguard/handshake.h"

#include "core/wireguard/limits.h"

namespace klv::wireguard {
namespace {

/// Networks here have no preshared keys, and the protocol then takes zeros.
Secret<32> no_preshared_key() { return {}; }

}  // namespace

Result<Handshake> Handshake::between(const WgPrivateKey& local, const WgPublicKey& remote) {
  // The agreement of the two long-term keys never changes, so it is computed once here and mixed
  // into every initiation.
  const auto agreement = local.agree(remote);
  if (!agreement) return fail("not a usable key");
  return Handshake(local, remote, *agreement);
}

Handshake::Handshake(const WgPrivateKey& local, const WgPublicKey& remote, const Secret<32>& static_agreement)
    : local_(local),
      local_public_(local.public_key()),
      remote_(remote),
      static_agreement_(static_agreement) {}

Timestamp Handshake::next_timestamp(std::chrono::system_clock::time_point wall) {
  // Coarse, so that it tells nothing of our timing, and growing even if the clock is set back.
  constexpr auto grain = 10ms;
  const auto since_epoch = wall.time_since_epoch();
  // At 1.237 s this gives 1.230 s. A second call at 1.238 s would round to the same value, so it
  // takes 1.240 s instead.
  last_stamped_ = std::max(since_epoch - since_epoch % grain, last_stamped_ + grain);

  // TAI64 labels count from 2^62, and the start of 1970 lies 10 seconds past that.
  constexpr uint64_t tai_at_epoch = (uint64_t{1} << 62) + 10;
  Timestamp timestamp;
  // Big-endian fields, seconds first, make the order of the bytes the order in time.
  store_be<uint64_t>(timestamp.data(), tai_at_epoch + last_stamped_ / 1s);
  store_be<uint32_t>(timestamp.data() + 8, (last_stamped_ % 1s).count());
  return timestamp;
}

Initiation Handshake::initiate(Index index, std::chrono::system_clock::time_point wall) {
  // This discards the earlier ephemeral key, so a late response to the previous initiation can no
  // longer be completed.
  pending_ = Pending{index, WgPrivateKey::generate(), Transcript(remote_)};
  Transcript& transcript = pending_->transcript;
  Initiation initiation{.sender = index, .ephemeral = pending_->ephemeral.public_key()};
  transcript.mix_ephemeral(initiation.ephemeral);
  // `between` has shown that the remote key is not of small order.
  transcript.mix_key(pending_->ephemeral.agree(remote_).value());
  transcript.seal(local_public_, initiation.identity);
  transcript.mix_key(static_agreement_);
  transcript.seal(next_timestamp(wall), initiation.timestamp);
  return initiation;
}

std::optional<Transcript> Handshake::accept(const Initiation& initiation) {
  // Both sides start from the responder's public key: the local one here, the remote one in
  // `initiate`.
  Transcript transcript(local_public_);
  transcript.mix_ephemeral(initiation.ephemeral);
  WgPublicKey sender;
  // The order matters: the identity opens only after the agreement is mixed in, and only then is
  // there a sender to compare.
  if (!transcript.mix_agreement(local_, initiation.ephemeral) ||
      !transcript.open(initiation.identity, sender.bytes) || !equal_in_constant_time(sender, remote_))
    return std::nullopt;

  transcript.mix_key(static_agreement_);
  Timestamp timestamp;
  // Equal timestamps are refused too, which stops an exact repeat. The stored value moves only
  // after the field has opened, so a forgery cannot push it forward.
  if (!transcript.open(initiation.timestamp, timestamp) || timestamp <= last_accepted_) return std::nullopt;
  last_accepted_ = timestamp;
  return transcript;
}

std::optional<std::pair<Response, SessionKeys>> Handshake::respond(const Initiation& initiation,
                                                                   Index index) {
  auto transcript = accept(initiation);
  if (!transcript) return std::nullopt;

  const auto ephemeral = WgPrivateKey::generate();
  Response response{.sender = index, .receiver = initiation.sender, .ephemeral = ephemeral.public_key()};
  transcript->mix_ephemeral(response.ephemeral);
  if (!transcript->mix_agreement(ephemeral, initiation.ephemeral) ||
      !transcript->mix_agreement(ephemeral, remote_))
    return std::nullopt;
  transcript->mix_preshared_key(no_preshared_key());
  transcript->seal({}, response.nothing);

  // The first key is for what the initiator sends, so it is the receiving key here. `complete`
  // takes the same pair the other way round.
  const auto [theirs, ours] = transcript->split();
  return {{response, {Role::responder, index, initiation.sender, ours, theirs}}};
}

std::optional<SessionKeys> Handshake::complete(const Response& response) {
  if (!pending_ || response.receiver != pending_->index) return std::nullopt;

  // Works on a copy, so that a response that fails leaves the pending handshake intact and the
  // genuine one can still complete it.
  Transcript transcript = pending_->transcript;
  transcript.mix_ephemeral(response.ephemeral);
  // Mirrors the two agreements in `respond`: ephemeral with ephemeral, then the initiator's
  // long-term key with the responder's ephemeral.
  if (!transcript.mix_agreement(pending_->ephemeral, response.ephemeral) ||
      !transcript.mix_agreement(local_, response.ephemeral))
    return std::nullopt;
  transcript.mix_preshared_key(no_preshared_key());
  // There is no text to recover. Opening it checks the tag, which shows that both sides reached
  // the same keys.
  if (!transcript.open(response.nothing, {})) return std::nullopt;

  pending_.reset();
  const auto [ours, theirs] = transcript.split();
  return SessionKeys{Role::initiator, response.receiver, response.sender, ours, theirs};
}

}  // namespace klv::wireguard
