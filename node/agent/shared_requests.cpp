#include "node/agent/logger.h"
#include "node/agent/shared.h"

namespace klv::agent {
namespace {

constexpr std::string_view not_saved = "the server could not save its state";

std::set<Hash> hashes_of(std::span<const netstate::Change> changes) {
  std::set<Hash> hashes;
  for (const netstate::Change& change : changes) hashes.insert(change.hash());
  return hashes;
}

template <class T>
bool meets(const std::set<T>& one, const std::set<T>& other) {
  return std::ranges::any_of(one, [&](const T& item) { return other.contains(item); });
}

}  // namespace

Response Shared::handle(const Request& request) {
  const UnixTime now = unix_now();
  std::optional<Upload> upload;
  if (const auto network = read([&](const NodeCore& node) { return node.synced_by(request); })) {
    auto prepared = prepare(*network, request, now);
    if (auto* answer = std::get_if<Answer>(&prepared)) return std::move(answer->response);
    upload = std::move(std::get<Upload>(prepared));
  }

  Response response;
  Attempt attempt;
  const bool changed = record([&](NodeCore& node) {
    attempt = begin(node, request);
    Net* net = upload && attempt.network ? node.find(*attempt.network) : nullptr;
    Answer answer = net ? net->core.take_in(*upload) : node.handle(request, now);
    end(attempt, answer.effects);
    response = std::move(answer.response);
    return std::move(answer.effects);
  });
  const bool is_success = response.status == 200;
  if (!changed && !is_success) return response;

  // A success that changed nothing may still rest on an earlier change to the same network that could not be
  // saved. Other networks are not held up by it.
  if (!apply() && is_success && is_owed(attempt)) {
    if (changed) undo(attempt);
    response = Response::text(500, not_saved);
  }
  if (changed) wake_tasks();
  return response;
}

std::variant<Answer, Upload> Shared::prepare(const NetworkId& network, const Request& request, UnixTime now) {
  auto upload = Upload::read(request.body);
  if (!upload) return refusal(400, upload.error());
  auto refused = locked([&](NodeCore& node) -> std::optional<Answer> {
    // A network that has gone since gets the answer of any request to it.
    const Net* net = node.find(network);
    return net ? net->core.screen(*upload, now) : node.handle(request, now);
  });
  if (refused) return *std::move(refused);
  if (const auto checked = upload->check(); !checked) return refusal(400, checked.error());
  return *std::move(upload);
}

Shared::Attempt Shared::begin(const NodeCore& node, const Request& request) const {
  Attempt attempt{.network = node.network_of(request.path),
                  .is_sync = node.synced_by(request).has_value(),
                  .shares = node.shares,
                  .left = node.left,
                  .owed = owed_};
  if (attempt.network) attempt.heads = node.nets.at(*attempt.network).core.log().heads();
  return attempt;
}

void Shared::end(Attempt& attempt, const Effects& effects) {
  attempt.effects = effects;
  if (!effects.adopted.empty()) attempt.network = *effects.adopted.begin();
}

bool Shared::is_owed(const Attempt& attempt) const {
  return read([&](const NodeCore&) {
    if (attempt.is_sync && owed_.persist.contains(*attempt.network)) return true;
    const Effects& mine = attempt.effects;
    return meets(mine.persist, owed_.persist) || meets(mine.adopted, owed_.adopted) ||
           (mine.shares_changed && owed_.shares_changed) || (mine.left_changed && owed_.left_changed);
  });
}

void Shared::undo(const Attempt& attempt) {
  locked([&](NodeCore& node) {
    const Effects& mine = attempt.effects;
    // A tear-down has happened in part, and is carried on until it succeeds.
    if (!mine.removed.empty()) return;

    for (const NetworkId& id : mine.adopted) {
      node.nets.erase(id);
      if (!attempt.owed.adopted.contains(id)) owed_.adopted.erase(id);
      if (!attempt.owed.persist.contains(id)) owed_.persist.erase(id);
    }
    if (Net* net = attempt.network ? node.find(*attempt.network) : nullptr;
        net && mine.persist.contains(*attempt.network)) {
      // What gossip brought in the moment since the request goes with it, and comes again in the next round.
      std::vector<netstate::Change> kept = net->core.log().missing({});
      const std::set<Hash> added = hashes_of(net->core.log().missing(attempt.heads));
      std::erase_if(kept, [&](const netstate::Change& change) { return added.contains(change.hash()); });
      netstate::Log log(*attempt.network);
      log.insert_verified(kept);
      net->core = Core(node.identity, std::move(log));
      if (!attempt.owed.persist.contains(*attempt.network)) owed_.persist.erase(*attempt.network);
    }
    if (mine.shares_changed) {
      node.shares = attempt.shares;
      owed_.shares_changed = attempt.owed.shares_changed;
    }
    if (mine.left_changed) {
      node.left = attempt.left;
      owed_.left_changed = attempt.owed.left_changed;
    }
    logger.warn("a change that could not be saved was taken back");
  });
}

}  // namespace klv::agent
