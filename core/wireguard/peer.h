#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include "core/wireguard/batches.h"
#include "core/wireguard/cookie.h"
#include "core/wireguard/key_ring.h"
#include "core/wireguard/outlet.h"
#include "core/wireguard/timers.h"

namespace klv::wireguard {

/// WireGuard with one remote peer, in either role.
///
/// Each direction has three steps: a batch is staged, goes through the cipher, and is transmitted or
/// accepted, in the order of staging. Every step but the cipher is for one thread at a time, and none waits
/// for another's cipher or I/O: they meet under a lock once for each batch. So the receiving side never
/// sends; it says when it has left something for the sending side.
class Peer {
 public:
  struct Options {
    /// The longest silence towards the peer, for the sake of NATs on the way. Begins to count at
    /// `start_over`.
    std::optional<Uptime> keep_open;
    /// Padding never takes a packet beyond this.
    size_t mtu = 1380;
    MessageLimits limits;
  };

  struct Received {
    /// Some message came from the peer for certain, and not as a replay.
    bool authentic = false;
    /// An outgoing batch should be staged now.
    bool answer_due = false;
  };

  struct Counters {
    /// Of packets, without padding and headers.
    uint64_t rx_bytes = 0;
    uint64_t tx_bytes = 0;
    std::optional<Uptime> last_handshake;
    /// Initiations that got no response in time, since the last completed handshake.
    uint64_t unanswered = 0;
  };

  Peer(Handshake handshake, const Options& options);

  /// Stages the IP packets, or holds the latest of them until there is a session, and whatever else is due.
  /// To drive the timers, call it a few times a second, with no packets.
  void stage(std::span<const ByteView> packets, Moment now, OutgoingBatch& batch);
  /// Empties a batch that has been sealed.
  void transmit(OutgoingBatch& batch, Outlet& outlet);

  /// Deals with the handshake messages from the address `source`, and stages the data messages.
  Received stage(std::span<const ByteView> messages, ByteView source, Uptime now, IncomingBatch& batch);
  /// Appends the IP packets of a batch that has been opened. They are valid until it is staged again.
  Received accept(IncomingBatch& batch, std::vector<ByteView>& packets);

  /// For a new path: the next batch makes itself heard, whether or not the peer still knows the session.
  void start_over(Uptime now);

  /// From any thread, without a lock.
  Counters counters() const;

 private:
  /// What one outgoing batch has to hold, decided under the lock and done outside it.
  struct Errands {
    std::optional<CookieReply> cookie_reply;
    std::optional<Response> response;
    std::optional<Initiation> initiation;
    std::shared_ptr<Session> session;
    bool keepalive = false;
  };

  Errands plan(bool has_packets, Moment now);
  std::optional<Initiation> step_handshake(Moment now);
  void hold(std::span<const ByteView> packets);

  size_t stage_data(std::span<const ByteView> messages, Uptime now, IncomingBatch& batch);
  void accept_run(IncomingBatch& batch, const IncomingBatch::Run& run, std::vector<ByteView>& packets,
                  Received& received);
  void note_data(const std::shared_ptr<Session>& session, Timers::Content content, Uptime now,
                 Received& received);
  void receive_control(ByteView message, ByteView source, Uptime now, Received& received);
  bool admit(ByteView message, ByteView source, Uptime now, Received& received);
  bool respond(const Initiation& initiation, Uptime now);
  bool complete(const Response& response, Uptime now);
  void note_handshake(Uptime now);

  const Options options_;

  /// The sending side's own.
  std::deque<Bytes> held_;

  std::mutex mutex_;
  Handshake handshake_;
  CookieJar jar_;
  CookieGuard guard_;
  KeyRing keys_;
  Timers timers_;
  std::optional<CookieReply> unsent_cookie_reply_;
  std::optional<Response> unsent_response_;

  std::atomic<uint64_t> rx_bytes_ = 0;
  std::atomic<uint64_t> tx_bytes_ = 0;
  std::atomic<uint64_t> unanswered_ = 0;
  std::atomic<Uptime> last_handshake_ = Uptime::min();
};

}  // namespace klv::wireguard
