/*
 * Plays two peers, `a` and `b`, against each other, with messages handed over as byte vectors and
 * a clock that moves only when a test moves it. `settle` carries messages to and fro until `a`
 * falls silent, `watch` lets time pass while one station's messages are lost, and `kinds` shortens
 * messages to letters for comparison. Most handshakes are begun by `a`, which makes `b` the
 * responder.
 */
#include "core/wireguard/peer.h"

#include <gmock/gmock.h>

#include "core/wireguard/testing/station.h"

namespace klv::wireguard {
namespace {

using namespace testing;
using ::testing::IsEmpty;
using List = std::vector<Bytes>;

/// A letter for each message: initiation, response, cookie reply, data or keepalive.
std::string kinds(const List& messages) {
  // A keepalive is a data message around an empty packet, so it is known by its 16 + 16 = 32
  // bytes. Otherwise the first byte, the low one of the little-endian type, picks the letter: 4
  // gives 'd'.
  std::string letters;
  for (const Bytes& message : messages)
    letters += message.size() == data_overhead ? 'k' : " ircd"[message[0]];
  return letters;
}

class Peers : public ::testing::Test {
 protected:
  void pass(Uptime time) {
    now.uptime += time;
    now.wall += time;
  }

  /// Lets both talk until they have nothing to say, and gives the packets that reached `b`.
  List settle(List from_a) {
    List arrived;
    while (!from_a.empty()) {
      for (Bytes& opened : b->receive(from_a, now)) arrived.push_back(std::move(opened));
      // Packets that `b` sends to `a` are discarded here; a test that wants them has to call
      // `receive` itself.
      a->receive(b->send({}, now), now);
      from_a = a->send({}, now);
    }
    return arrived;
  }

  void connect(const Peer::Options& options = {}) {
    // This replaces `a` and its sessions, while `b` stays as it is. After `start_over` even an
    // empty send begins a handshake.
    a.emplace(key_a, key_b.public_key(), options);
    a->peer.start_over(now.uptime);
    settle(a->send({}, now));
  }

  /// Ticks the station, whose messages are lost, and gives the whole seconds after which each went out.
  std::vector<std::string> watch(Station& station, Uptime span) {
    std::vector<std::string> events;
    for (Uptime passed = 250ms; passed <= span; passed += 250ms) {
      pass(250ms);
      const std::string sent = kinds(station.send({}, now));
      // The division drops fractions, so a message sent after 5.25 s is listed under 5.
      if (!sent.empty()) events.push_back(fmt::format("{}{}", sent, passed / 1s));
    }
    return events;
  }

  const WgPrivateKey key_a = WgPrivateKey::generate(), key_b = WgPrivateKey::generate();
  std::optional<Station> a{std::in_place, key_a, key_b.public_key()};
  std::optional<Station> b{std::in_place, key_b, key_a.public_key()};
  Moment now{1h, std::chrono::system_clock::time_point(500000h)};
  const List packet = {ip_packet(100)};
};

using Events = std::vector<std::string>;

TEST_F(Peers, TheLatestPacketsWaitForTheHandshakeAndKeepTheirOrder) {
  List packets;
  // Each packet has a size of its own, so a lost or misplaced one shows. Of the 133 packets the
  // first 5 are pushed out, and 128 remain.
  for (size_t i = 0; i < max_held_packets + 5; ++i) packets.push_back(ip_packet(20 + i, i));
  const List first = a->send(packets, now);
  EXPECT_EQ(kinds(first), "i");
  EXPECT_FALSE(a->peer.counters().last_handshake);

  EXPECT_EQ(settle(first), List(packets.begin() + 5, packets.end()));
  EXPECT_EQ(a->peer.counters().last_handshake, now.uptime);
  EXPECT_EQ(a->peer.counters().tx_bytes, b->peer.counters().rx_bytes);
}

TEST_F(Peers, TheResponderIsSilentUntilTheInitiatorHasUsedTheSession) {
  b->receive(a->send(packet, now), now);
  // The packet of `b` is held here, and leaves only when the first data from `a` has confirmed the
  // session.
  const List response = b->send(packet, now);
  EXPECT_EQ(kinds(response), "r");
  a->receive(response, now);
  b->receive(a->send({}, now), now);
  EXPECT_EQ(a->receive(b->send({}, now), now), packet);
}

TEST_F(Peers, CrossedHandshakesLoseNothing) {
  List from_a = a->send(packet, now), from_b = b->send(packet, now);
  size_t arrived = 0;
  for (int round = 0; round < 5; ++round) {
    arrived += a->receive(from_b, now).size() + b->receive(from_a, now).size();
    from_a = a->send(round < 3 ? packet : List(), now);
    from_b = b->send(round < 3 ? packet : List(), now);
  }
  // Each side sends one packet before the loop and one in each of rounds 0 to 2, so 2 * 4 = 8. The
  // last two rounds only deliver what is still held or on its way.
  EXPECT_EQ(arrived, 8u);
}

TEST_F(Peers, PacketsArePaddedButNotBeyondTheMtu) {
  connect();
  for (const auto [size, padded] :
       {std::pair{20u, 32u}, {32, 32}, {1377, 1380}, {1380, 1380}, {1381, 1392}}) {
    const List messages = a->send({ip_packet(size, 7)}, now);
    EXPECT_EQ(messages.at(0).size(), padded + data_overhead);
    EXPECT_EQ(b->receive(messages, now), List{ip_packet(size, 7)});
  }
  // The header still claims 100 bytes but 64 are left, so `without_padding` finds no packet,
  // although the message itself is authentic.
  Bytes overlong = ip_packet(100);
  overlong.resize(64);
  EXPECT_THAT(b->receive(a->send({overlong}, now), now), IsEmpty());
}

TEST_F(Peers, NoChangedOrRepeatedMessageHasAnyEffect) {
  // mac2 is not looked at without load, and the seconds between the forgeries keep the load down.
  const auto forge_then_deliver = [&](const List& messages, size_t unprotected, Station& to) {
    for (size_t i = 0; i < messages.at(0).size() - unprotected; ++i) {
      List forged = messages;
      forged[0][i] ^= 0x10;
      pass(10ms);
      EXPECT_THAT(to.receive(forged, now), IsEmpty());
      // The cut also removes the changed byte, so this is a true prefix of the real message.
      forged[0].resize(i);
      EXPECT_THAT(to.receive(forged, now), IsEmpty());
    }
    EXPECT_THAT(to.send({}, now), IsEmpty());
    return to.receive(messages, now);
  };
  const List initiation = a->send(packet, now);
  forge_then_deliver(initiation, sizeof(Mac), *b);
  const List response = b->send({}, now);
  forge_then_deliver(response, sizeof(Mac), *a);
  const List data = a->send({}, now);
  EXPECT_EQ(forge_then_deliver(data, 0, *b), packet);

  // The replay window refuses the repeated data. The repeated initiation and response must not
  // call forth an answer either.
  EXPECT_THAT(b->receive({data[0], initiation[0]}, now), IsEmpty());
  a->receive(response, now);
  EXPECT_EQ(kinds(a->send({}, now)) + kinds(b->send({}, now)), "");
}

TEST_F(Peers, KnowingThePublicKeysIsNotEnough) {
  // The stranger can make a good mac1 from the public key of `b`, but `b` expects the identity of
  // `a`.
  Station stranger(WgPrivateKey::generate(), key_b.public_key());
  b->receive(stranger.send(packet, now), now);
  EXPECT_THAT(b->send({}, now), IsEmpty());

  // A response with a good mac1 and index, but not from the key's owner, does not spoil the real one.
  b->receive(a->send(packet, now), now);
  const List response = b->send({}, now);
  Response forged = parse<Response>(response.at(0)).value();
  forged.ephemeral = WgPrivateKey::generate().public_key();
  // Stamping anew makes mac1 fit the exchanged key. The forgery thus passes `admit` and fails only
  // in `complete`, which must leave the pending handshake intact.
  CookieJar(key_a.public_key()).stamp(wire_bytes(forged), now.uptime);
  a->receive({copy_of(wire_bytes(forged))}, now);
  EXPECT_THAT(a->send({}, now), IsEmpty());
  a->receive(response, now);
  EXPECT_EQ(b->receive(a->send({}, now), now), packet);
}

TEST_F(Peers, UnderLoadOnlyAFreshCookieForThatAddressGetsAResponse) {
  // Twenty messages only reach the limit; the initiation from `a` is the twenty-first and exceeds
  // it. The copies have a good mac1, so they are counted although none earns a response.
  const List flood(handshakes_before_load,
                   Station(WgPrivateKey::generate(), key_b.public_key()).send(packet, now).at(0));
  const auto answer_under_load = [&](std::string_view source) {
    a->peer.start_over(now.uptime);
    b->receive(flood, now);
    b->receive(a->send({}, now), now, source);
    return b->send({}, now);
  };
  const List reply = answer_under_load("home");
  ASSERT_EQ(kinds(reply), "c");
  a->receive(reply, now);
  pass(rekey_timeout);
  EXPECT_EQ(kinds(answer_under_load("elsewhere")), "c");
  pass(rekey_timeout);
  // `a` was never given the reply for "elsewhere", so it still has the cookie for "home". That is
  // 10 s old, within its lifetime of 120 - 5 = 115 s.
  EXPECT_EQ(kinds(answer_under_load("home")), "r");
  // The cookie is now 130 s old and no longer good.
  pass(cookie_secret_lifetime);
  EXPECT_EQ(kinds(answer_under_load("home")), "c");
}

TEST_F(Peers, AnInitiationIsRepeatedForNinetySecondsAndItsPacketsThenDropped) {
  a->send(packet, now);
  const Events repeats = watch(*a, 200s);
  // With up to 333 ms of jitter and ticks of 250 ms, repeats come about 5.25 to 5.5 s apart, which
  // makes 17 or 16 of them in 90 s.
  EXPECT_THAT(repeats.size(), ::testing::AnyOf(16, 17));
  EXPECT_EQ(repeats.front(), "i5");
  // Only repeats are counted; the first initiation is not.
  EXPECT_EQ(a->peer.counters().unanswered, repeats.size());
  EXPECT_EQ(settle(a->send({ip_packet(40)}, now)), List{ip_packet(40)});
}

TEST_F(Peers, APacketIsAcknowledgedAfterTenSecondsOrANewHandshakeBeginsAfterFifteen) {
  connect();
  EXPECT_EQ(watch(*a, 30s), Events{});
  b->receive(a->send(packet, now), now);
  // The keepalive from `b` is lost in `watch`, so `a` still waits for an answer. These 14 s and
  // one more make the 15 after which it begins a handshake.
  EXPECT_EQ(watch(*b, 14s), Events{"k10"});
  EXPECT_EQ(watch(*a, 2s), Events{"i1"});
}

TEST_F(Peers, APathThatIsKeptOpenIsNeverGivenUp) {
  connect({.keep_open = 25s});
  // At 125 s the session is past 120 s, so the keepalive that is due also sets off a rekey, and
  // the initiation is staged ahead of it.
  EXPECT_EQ(watch(*a, 126s), (Events{"k25", "k50", "k75", "k100", "ik125"}));
  watch(*a, 600s);
  // Six seconds are longer than one repeat interval even with full jitter, 5.333 s, so an
  // initiation has to fall within them.
  EXPECT_FALSE(watch(*a, 6s).empty());
}

TEST_F(Peers, OnlyTheInitiatorRekeysByAgeAndMessagesOnTheirWayStillOpen) {
  connect();
  pass(rekey_after_time);
  // Both sides see the same age, but `b` is the responder and adds no initiation.
  const List late = b->send(packet, now);
  EXPECT_EQ(kinds(late), "d");
  const List renewing = a->send(packet, now);
  EXPECT_EQ(kinds(renewing), "id");
  EXPECT_EQ(settle(renewing), packet);
  EXPECT_EQ(b->peer.counters().last_handshake, now.uptime);
  // `late` was sealed under the session before the renewal, so `a` must still have those keys.
  EXPECT_EQ(a->receive(late, now), packet);
}

TEST_F(Peers, AnInitiatorThatOnlyListensRekeysBeforeTheEnd) {
  connect();
  // This is the threshold in `note_data`, 180 - 10 - 5 = 165 s. The packet that arrives then
  // triggers the handshake, without `a` having anything to send.
  pass(165s);
  a->receive(b->send(packet, now), now);
  EXPECT_EQ(kinds(a->send({}, now)), "i");
}

TEST_F(Peers, KeysThatGrewOldDuringSleepNeitherSealNorOpen) {
  connect();
  const List stale = b->send(packet, now);
  pass(reject_after_time);
  EXPECT_THAT(a->receive(stale, now), IsEmpty());
  // With its session expired, even the former responder has to initiate.
  EXPECT_EQ(kinds(b->send(packet, now)), "i");
}

TEST_F(Peers, KeysAreRenewedAndThenRefusedByCount) {
  // The keepalive that confirms the session is its first message.
  connect({.limits = {.rekey_after = 3, .reject_after = 5}});
  pass(6s);
  // The keepalive took counter 0 and these take 1 and 2, so the next counter is 3 and a rekey is
  // due.
  EXPECT_EQ(kinds(a->send(List(2, packet[0]), now)), "dd");
  // Counters 3 and 4 are the last below 5; the other two packets are dropped.
  EXPECT_EQ(kinds(a->send(List(4, packet[0]), now)), "idd");
  // The initiation is already out and the session is used up, so this packet is held and nothing
  // is sent.
  EXPECT_EQ(kinds(a->send(packet, now)), "");
  // `b` has the default limits and seals all seven, but `a` opens only counters 0 to 4.
  EXPECT_EQ(a->receive(b->send(List(7, packet[0]), now), now).size(), 5u);
}

TEST_F(Peers, StartingOverReachesAPeerThatRestartedThoughTheClockWentBack) {
  connect();
  now.wall -= 1h;
  a->peer.start_over(now.uptime);
  const List messages = a->send({}, now);
  // The keepalive serves a peer that still knows the session, the initiation one that does not.
  EXPECT_EQ(kinds(messages), "ik");
  b->receive(messages, now);
  EXPECT_EQ(kinds(b->send({}, now)), "r");

  // The new `b` has no sessions, so of the same two messages only the initiation can reach it.
  b.emplace(key_b, key_a.public_key());
  settle(messages);
  EXPECT_EQ(settle(a->send(packet, now)), packet);
}

}  // namespace
}  // namespace klv::wireguard
