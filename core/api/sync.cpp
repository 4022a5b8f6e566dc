#include <set>

#include <fmt/ranges.h>

#include "core/api/listing.h"
#include "core/api/network_copy.h"
#include "core/api/node_client.h"
#include "core/api/operations.h"
#include "core/netstate/guest_view.h"
#include "core/proto/changes.h"
#include "core/proto/paths.h"
#include "core/proto/sync_request.h"

// A server that was removed is never told, so that it keeps carrying its devices until they have moved. It
// goes on answering with the old state, which is why a sync asks every node and not just the first.

namespace klv::api {
namespace {

using namespace netstate;

struct Peer {
  PublicKey key;
  std::string name;
  proto::Server server;
};

struct Answer {
  Peer peer;
  Bundle changes;
  std::vector<Hash> heads;
};

/// The nodes that can be asked, in the summary's order.
std::vector<Peer> peers_of(const State& state) {
  std::vector<Peer> peers;
  for (const ListedNode entry : listed_nodes(state)) {
    const auto& [key, node] = *entry;
    if (const auto server = server_of(node.contact)) peers.push_back({key, node.name, *server});
  }
  return peers;
}

/// The requests of one sync, and what went wrong with each node.
class Exchange {
 public:
  Exchange(const NetworkId& network, const SecretKey& key, UnixTime now)
      : network_(network), key_(key), now_(now) {}

  const PublicKey& caller() const { return key_.public_key(); }

  void add(const Peer& peer, std::vector<Hash> have, Bundle upload = {}) {
    const auto request = proto::SyncRequest::sign(network_, key_, now_, std::move(have), std::move(upload));
    peers_.push_back(peer);
    questions_.push_back({peer.server, request.to_bytes()});
  }

  /// Sends what was added since the last time. With `in_haste`, a slow node is not waited for.
  std::vector<Answer> send(bool in_haste) {
    const auto peers = std::exchange(peers_, {});
    const auto path = proto::api_path(network_, proto::route::sync);
    const auto outcomes = ask_all(std::exchange(questions_, {}), path, in_haste);
    std::vector<Answer> answers;
    for (size_t i = 0; i < peers.size(); ++i) {
      if (auto answer = read(peers[i], outcomes[i])) {
        answers.push_back(std::move(*answer));
      } else {
        blame(peers[i], answer.error().message);
      }
    }
    return answers;
  }

  void blame(const Peer& peer, std::string_view reason) {
    failures_.push_back(fmt::format("{}: {}", peer.name, reason));
  }
  Failure failure() const { return fail("{}", fmt::join(failures_, "; ")); }

 private:
  static Result<Answer> read(const Peer& peer, const Result<proto::http::Response>& response) {
    if (!response) return fail(response.error());
    const auto heads = proto::http::header(response->headers, proto::heads_header_name);
    return Answer{peer, KLV_TRY(proto::decode_changes(response->body)),
                  proto::parse_heads_header(heads.value_or(""))};
  }

  NetworkId network_;
  SecretKey key_;
  UnixTime now_;
  std::vector<Peer> peers_;
  std::vector<Question> questions_;
  std::vector<std::string> failures_;
};

Json outcome(Json copy, const Peer& peer, size_t new_changes) {
  copy.update({{"node", peer.name}, {"new_changes", new_changes}});
  return copy;
}

/// The heads, and changes at doubling distances behind them. A node that has not seen our latest edits still
/// knows one of these, and need not send the whole log.
std::vector<Hash> landmarks(const Log& log) {
  std::vector<Hash> have = log.heads();
  const Bundle all = log.missing({});
  for (size_t distance = 2; distance <= all.size(); distance *= 2)
    have.push_back(all[all.size() - distance].hash());
  return have;
}

/// Merges what the nodes have, also those that it learns of on the way. Gives the answers of those that are
/// still in the network.
std::vector<Answer> pull(Log& log, Exchange& exchange) {
  std::vector<Answer> answers;
  std::set<PublicKey> asked;
  for (size_t known = SIZE_MAX; std::exchange(known, log.size()) != log.size();) {
    for (const Peer& peer : peers_of(*log.state())) {
      if (asked.insert(peer.key).second) exchange.add(peer, landmarks(log));
    }
    for (Answer& answer : exchange.send(!answers.empty())) {
      log.insert_all(answer.changes);
      answers.push_back(std::move(answer));
    }
  }
  std::erase_if(answers, [&](const Answer& answer) {
    const bool removed = !log.state()->nodes.contains(answer.peer.key);
    if (removed) exchange.blame(answer.peer, "no longer in the network");
    return removed;
  });
  return answers;
}

/// Sends each node what it lacks. Gives one that then holds all that the log had.
std::optional<Peer> push(Log& log, const std::vector<Answer>& pulled, Exchange& exchange) {
  std::optional<Peer> holder;
  for (const Answer& answer : pulled) {
    if (Bundle lacking = log.missing(answer.heads); !lacking.empty()) {
      exchange.add(answer.peer, log.heads(), std::move(lacking));
    } else if (!holder) {
      holder = answer.peer;
    }
  }

  const std::vector<Hash> sent = log.heads();
  const auto was_sent = [&](const Change& change) { return std::ranges::count(sent, change.hash()) > 0; };
  for (const Answer& answer : exchange.send(holder.has_value())) {
    log.insert_all(answer.changes);
    if (std::ranges::any_of(log.missing(answer.heads), was_sent)) {
      exchange.blame(answer.peer, "the node did not keep our changes");
    } else if (!holder) {
      holder = answer.peer;
    }
  }
  return holder;
}

Result<Json> sync_log(Log log, Exchange& exchange) {
  const size_t held = log.size();
  const auto holder = push(log, pull(log, exchange), exchange);
  if (!holder) return exchange.failure();
  return outcome(reply_with(log), *holder, log.size() - held);
}

/// How many changes are in one bundle and not in the other.
size_t difference(const Bundle& before, const Bundle& after) {
  std::set<Hash> differing;
  for (const Change& change : before) differing.insert(change.hash());
  for (const Change& change : after) {
    if (!differing.insert(change.hash()).second) differing.erase(change.hash());
  }
  return differing.size();
}

Result<Json> sync_bundle(const NetworkCopy& held, Exchange& exchange) {
  for (const Peer& peer : peers_of(held.state())) exchange.add(peer, {});

  std::vector<std::pair<Peer, NetworkCopy>> views;
  for (Answer& answer : exchange.send(false)) {
    auto view = NetworkCopy::receive(std::move(answer.changes), held.state().id, exchange.caller());
    if (view && view->bundle()) {
      views.emplace_back(answer.peer, std::move(*view));
    } else {
      exchange.blame(answer.peer, view ? "the node sent no guest view" : view.error().message);
    }
  }
  if (views.empty()) return exchange.failure();

  std::vector<ServedView> served;
  served.reserve(views.size());
  for (const auto& [peer, view] : views) served.push_back({peer.key, &view.state()});
  const auto chosen = chosen_view(served, held.state());
  if (!chosen) {
    for (const auto& [peer, view] : views) {
      const auto silent = passed_over(view.state(), served, held.state());
      exchange.blame(peer, silent ? fmt::format("its view leaves out {}, which did not answer",
                                                held.state().nodes.at(*silent).name)
                                  : "no longer in the network");
    }
    return exchange.failure();
  }
  const auto& [peer, view] = views[*chosen];
  return outcome(view.to_reply(), peer, difference(*held.bundle(), *view.bundle()));
}

/// An admin who has revoked its own device still has to deliver that change.
SecretKey signer(const SecretKey& key, const Request& request, const State& state) {
  if (state.authority(key.public_key()) != Role::none) return key;
  const auto admin = request.key<SecretKey>("admin_secret");
  return admin && state.admins.contains(admin->public_key()) ? *admin : key;
}

}  // namespace

Result<Json> sync(const Request& request) {
  const auto key = KLV_TRY(request.key<SecretKey>("key"));
  const NetworkCopy copy = KLV_TRY(NetworkCopy::read(request));
  const State& state = copy.state();
  if (peers_of(state).empty()) return fail("no node with a TLS endpoint");

  Exchange exchange(state.id, signer(key, request, state), KLV_TRY(request.now()));
  return copy.log() ? sync_log(*copy.log(), exchange) : sync_bundle(copy, exchange);
}

}  // namespace klv::api
