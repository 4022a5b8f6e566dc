/*
 * Turns received messages into IP packets, in two steps around the cipher. `stage` deals with
 * handshake messages at once and groups data messages into runs of one session; when the batch has
 * been opened, `accept` leaves out what is forged or replayed and strips the padding. Replies wait
 * in `unsent_response_`, `unsent_cookie_reply_` and the timers, where the next outgoing batch
 * picks them up.
 */
#include "core/wireguard/peer.h"

namespace klv::wireguard {
namespace {

/// The IP packet at the front of `padded`, by its own length; empty when there is none.
ByteView without_padding(ByteView padded) {
  constexpr size_t ipv4_header = 20, ipv6_header = 40;
  if (padded.size() < ipv4_header) return {};
  size_t size = 0;
  // IPv4 counts its header in the length and IPv6 does not: an IPv6 field of 60 means 100 bytes.
  // Any other version leaves 0, which fails the check below.
  if (padded[0] >> 4 == 4) size = load_be<uint16_t>(&padded[2]);
  if (padded[0] >> 4 == 6) size = ipv6_header + load_be<uint16_t>(&padded[4]);
  return size >= ipv4_header && size <= padded.size() ? padded.first(size) : ByteView();
}

}  // namespace

Peer::Received Peer::stage(std::span<const ByteView> messages, ByteView source, Uptime now,
                           IncomingBatch& batch) {
  batch.arrived_ = now;
  // `runs_` is emptied by `accept` and not here, so a batch has to be accepted before it is staged
  // again.
  batch.messages_.clear();
  batch.bytes_.clear();
  Received received;
  while (!messages.empty()) {
    size_t taken = 1;
    // A data message too short for header and tag goes to `receive_control`, where no type fits
    // and it is dropped.
    if (data_header(messages.front())) {
      taken = stage_data(messages, now, batch);
    } else {
      receive_control(messages.front(), source, now, received);
    }
    messages = messages.subspan(taken);
  }
  return received;
}

/// Takes the data messages at the front that are for one session, and gives their number.
size_t Peer::stage_data(std::span<const ByteView> messages, Uptime now, IncomingBatch& batch) {
  const Index index = data_header(messages.front())->receiver;
  std::shared_ptr<Session> session = [&] {
    const std::lock_guard lock(mutex_);
    keys_.expire(now);
    return keys_.find(index);
  }();
  // Only the front message is skipped; the loop in `stage` looks up the next one afresh.
  if (!session) return 1;

  batch.begin_run(std::move(session));
  for (const ByteView message : messages) {
    const auto header = data_header(message);
    if (!header || header->receiver != index) break;
    batch.add(message);
  }
  return batch.runs_.back().count;
}

Peer::Received Peer::accept(IncomingBatch& batch, std::vector<ByteView>& packets) {
  Received received;
  for (const IncomingBatch::Run& run : batch.runs_) accept_run(batch, run, packets, received);
  batch.runs_.clear();
  return received;
}

void Peer::accept_run(IncomingBatch& batch, const IncomingBatch::Run& run, std::vector<ByteView>& packets,
                      Received& received) {
  bool authentic = false;
  uint64_t bytes = 0;
  for (const IncomingBatch::Message& message : batch.messages_of(run)) {
    // The replay window sees a counter only after the tag has proved good; otherwise a forged high
    // counter could push real messages out of reach.
    const auto padded = message.is_authentic ? run.session->admit(batch.bytes_of(message)) : std::nullopt;
    if (!padded) continue;
    authentic = true;
    const ByteView packet = without_padding(*padded);
    if (!packet.empty()) packets.push_back(packet);
    bytes += packet.size();
  }
  rx_bytes_ += bytes;
  // A run with only keepalives or malformed packets has no bytes and counts as a keepalive.
  const auto content = bytes ? Timers::Content::packet : Timers::Content::keepalive;
  if (authentic) note_data(run.session, content, batch.arrived_, received);
}

void Peer::note_data(const std::shared_ptr<Session>& session, Timers::Content content, Uptime now,
                     Received& received) {
  const std::lock_guard lock(mutex_);
  received.authentic = true;
  timers_.received(content, now);
  // For the responder the handshake is complete only here, once data has come on the new session.
  // The answer that is now due can carry the packets held until then.
  if (keys_.confirm(session)) {
    note_handshake(now);
    received.answer_due = true;
  }
  // An initiator that only listens must still renew the session before it runs out.
  if (session == keys_.current() && session->role() == Role::initiator &&
      session->age(now) >= reject_after_time - keepalive_timeout - rekey_timeout)
    timers_.want_handshake(now);
}

// `admit`, `respond`, `complete` and `note_handshake` rely on the caller's lock. They must not
// take it themselves, as the mutex is not recursive.
void Peer::receive_control(ByteView message, ByteView source, Uptime now, Received& received) {
  const std::lock_guard lock(mutex_);
  bool accepted = false;
  if (const auto initiation = parse<Initiation>(message)) {
    accepted = admit(message, source, now, received) && respond(*initiation, now);
  } else if (const auto response = parse<Response>(message)) {
    accepted = admit(message, source, now, received) && complete(*response, now);
  } else if (const auto reply = parse<CookieReply>(message)) {
    // A cookie reply ends in no macs, so it does not pass through `admit`, and it calls for no
    // answer.
    jar_.accept(*reply, now);
  }
  if (accepted) received = {.authentic = true, .answer_due = true};
}

/// Whether a handshake message is worth the cost of reading it.
bool Peer::admit(ByteView message, ByteView source, Uptime now, Received& received) {
  if (!guard_.has_mac1(message)) return false;
  const auto reply = guard_.challenge(message, source, now);
  if (reply) {
    // There is one slot, so a later reply replaces one that has not been sent yet.
    unsent_cookie_reply_ = reply;
    received.answer_due = true;
  }
  return !reply;
}

bool Peer::respond(const Initiation& initiation, Uptime now) {
  auto answer = handshake_.respond(initiation, keys_.unused_index());
  if (!answer) return false;
  auto& [response, keys] = *answer;
  // The macs cover everything before them, so stamping has to be the last change to the message.
  jar_.stamp(wire_bytes(response), now);
  unsent_response_ = response;
  keys_.add(std::make_shared<Session>(keys, options_.limits, now));
  timers_.responded(now);
  return true;
}

bool Peer::complete(const Response& response, Uptime now) {
  const auto keys = handshake_.complete(response);
  if (!keys) return false;
  keys_.add(std::make_shared<Session>(*keys, options_.limits, now));
  note_handshake(now);
  // The responder may not use the session before it has heard from us on it.
  timers_.want_keepalive();
  return true;
}

void Peer::note_handshake(Uptime now) {
  handshake_.abandon();
  timers_.completed_handshake();
  last_handshake_ = now;
  unanswered_ = 0;
}

}  // namespace klv::wireguard
