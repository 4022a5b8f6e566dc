#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "core/engine/dns.h"
#include "core/engine/dns_stream.h"
#include "core/engine/ip_packet.h"
#include "core/wireguard/moment.h"

namespace klv::engine {

/// Reads the DNS responses that come out of the tunnel, for the addresses of domains that are to go around
/// it. Only a response to a query that this machine sent into the tunnel counts, so that no other host can
/// put an address of its choice outside. For any thread.
class BypassLearner {
 public:
  using Uptime = wireguard::Uptime;
  /// Takes addresses joined by ",".
  using Report = std::function<void(const std::string& addresses)>;
  using Clock = std::function<Uptime()>;

  /// Each address becomes a route, so a list learns no more than this.
  static constexpr size_t max_addresses = 4096;
  /// A page may ask for a few hundred names at once, each of them for A and AAAA. Beyond this the oldest
  /// query is let go, and what its answer would have taught stays in the tunnel.
  static constexpr size_t max_queries = 1024;
  /// As long as a resolver waits for one try, and a little more.
  static constexpr Uptime answer_within = std::chrono::seconds(6);

  explicit BypassLearner(Clock clock = [] { return wireguard::Moment::now().uptime; });

  /// `domains` is joined by ",". What was reported for the last list is forgotten.
  void set_domains(std::string_view domains, Report report);

  /// Takes note of a datagram that goes into the tunnel, in case it is a query whose answer is to teach.
  void note_query(const Segment& datagram) {
    if (datagram.protocol == Segment::Protocol::udp && datagram.destination_port == dns::port)
      note(datagram, datagram.payload);
  }
  /// The same for a message that goes on a TCP connection, of which `segment` is one.
  void note_query(const Segment& segment, ByteView message) { note(segment, message); }

  /// Reports the new addresses in one call, if there are any.
  void inspect(std::span<const ByteView> packets);

 private:
  /// Connections to DNS servers beyond this teach nothing, the least recently used first.
  static constexpr size_t max_connections = 64;

  struct Query {
    /// The protocol, the two ends, the id and the question, as the answer has to repeat them.
    Bytes exchange;
    Uptime expires;
  };

  struct Answers {
    DnsStream stream;
    uint64_t used = 0;
  };

  /// `segment` carries the query, or is the segment of its connection.
  void note(const Segment& segment, ByteView query);
  void learn(const Segment& segment, ByteView answer, std::vector<std::string>& fresh);
  void follow(const Segment& segment, std::vector<std::string>& fresh);
  std::vector<std::string> addresses_taught(const dns::Message& answer) const;
  bool answers_a_query(const Bytes& exchange);
  void forget_expired(Uptime now);
  bool is_listed(std::string_view name) const;

  const Clock clock_;
  std::recursive_mutex mutex_;
  std::vector<std::string> domains_;
  Report report_;
  std::set<std::string> reported_;
  /// Oldest first.
  std::deque<Query> queries_;
  /// The server's side of the TCP connections to DNS servers, by `connection_key`.
  std::map<Bytes, Answers> connections_;
  uint64_t uses_ = 0;
};

}  // namespace klv::engine
