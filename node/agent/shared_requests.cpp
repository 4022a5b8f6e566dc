#include "core/proto/frame.h"
#include "core/proto/paths.h"
#include "core/proto/share.h"
#include "node/agent/adoption.h"
#include "node/agent/logger.h"
#include "node/agent/shared.h"

namespace klv::agent {
namespace {

constexpr std::string_view not_saved = "the server could not save its state";

template <class T>
bool meets(const std::set<T>& one, const std::set<T>& other) {
  return std::ranges::any_of(one, [&](const T& item) { return other.contains(item); });
}

/// Whether the disk lacks something of `mine` that is still owed.
bool lacks_any(const Effects& mine, const Effects& owed) {
  return meets(mine.adopted, owed.adopted) || (mine.shares_changed && owed.shares_changed) ||
         (mine.left_changed && owed.left_changed) ||
         std::ranges::any_of(mine.removed, [&](const auto& net) { return owed.removed.contains(net.first); });
}

}  // namespace

Response Shared::handle(const Request& request) {
  const UnixTime now = unix_now();
  const Target target = read([&](const NodeCore& node) { return node.target_of(request); });
  switch (target.kind) {
    using enum Target::Kind;
    case join: return this->join(*target.network, request, now);
    case sync: return this->sync(*target.network, request, now);
    case tables: return change_tables(*target.network, request, now);
    case adoption: return adopt(target.share, request, now);
    case nothing: break;
  }
  return answer_in_place(request, now);
}

Response Shared::answer_in_place(const Request& request, UnixTime now) {
  // Whatever it is now, a network or a share that has gone since gets the answer of any request to it.
  return locked([&](NodeCore& node) { return node.handle(request, now).response; });
}

Response Shared::join(const NetworkId& network, const Request& request, UnixTime now) {
  const std::lock_guard commit_lock(this->commit_lock(network));
  const Core* live = live_core(network);
  if (!live) return answer_in_place(request, now);
  auto checked = live->check_join(request.body, now);
  if (auto* answer = std::get_if<Answer>(&checked)) return std::move(answer->response);
  const auto admitted = std::get<Core::AdmittedJoin>(std::move(checked));
  auto answer = commit(network, [&](Core& core) { return core.admit(admitted, now); });
  return answer ? std::move(answer->response) : answer_in_place(request, now);
}

Response Shared::sync(const NetworkId& network, const Request& request, UnixTime now) {
  auto upload = Upload::read(request.body);
  if (!upload) return Response::text(400, upload.error().message);
  auto settled = locked([&](NodeCore& node) -> std::optional<Answer> {
    Net* net = node.find(network);
    if (!net) return node.handle(request, now);
    if (auto refused = net->core.screen(*upload, now)) return refused;
    // All that it brings is held: the answer needs no commit.
    if (upload->changes().empty()) return net->core.take_in(*upload);
    return std::nullopt;
  });
  if (settled) return std::move(settled->response);
  if (const auto checked = upload->changes().check(); !checked)
    return Response::text(400, checked.error().message);

  const std::lock_guard commit_lock(this->commit_lock(network));
  auto answer = commit(network, [&](Core& core) { return core.take_in(*upload); });
  return answer ? std::move(answer->response) : answer_in_place(request, now);
}

/// The node's tables as they were before a change to them, to be put back if it cannot be saved.
struct Shared::Tables {
  Shares shares;
  std::set<NetworkId> left;
  bool was_left_owed = false;

  explicit Tables(const NodeCore& node, const Effects& owed)
      : shares(node.shares), left(node.left), was_left_owed(owed.left_changed) {}

  /// A tear-down has happened in part, and is carried on until it succeeds. The shares' folder may have been
  /// written in part, and is written again from memory.
  void put_back(NodeCore& node, Effects& owed, const Effects& mine) const {
    if (!mine.removed.empty()) return;
    if (mine.shares_changed) node.shares = shares;
    if (mine.left_changed) {
      node.left = left;
      owed.left_changed = was_left_owed;
    }
  }
};

Response Shared::change_tables(const NetworkId& network, const Request& request, UnixTime now) {
  const std::lock_guard tables(tables_mutex_);
  // An operator may take the network away.
  const std::lock_guard commit_lock(this->commit_lock(network));

  std::optional<Tables> before;
  Answer answer = locked([&](NodeCore& node) {
    before.emplace(node, owed_);
    Answer made = node.handle(request, now);
    owed_.merge(made.effects);
    return made;
  });
  if (answer.effects.empty()) return std::move(answer.response);
  if (!apply_owed() && answer.response.status == 200) {
    const Effects& mine = answer.effects;
    locked([&](NodeCore& node) {
      if (!lacks_any(mine, owed_)) return;
      before->put_back(node, owed_, mine);
      answer.response = Response::text(500, not_saved);
    });
    if (answer.response.status == 500) logger.warn("a change that could not be saved was taken back");
  }
  wake_tasks();
  return std::move(answer.response);
}

Response Shared::adopt(const std::string& share, const Request& request, UnixTime now) {
  const auto adoption = proto::AdoptRequest::from_bytes(request.body);
  if (!adoption) return Response::text(400, adoption.error().message);
  const auto screen = [&] {
    return read([&](const NodeCore& node) { return screen_adoption(node, share, *adoption, now); });
  };
  if (auto refused = screen()) return std::move(refused->response);
  // Decoded and verified with no lock held, as an upload is.
  auto log = netstate::Log::from_bytes(adoption->log);
  if (!log) return Response::text(400, log.error().within("log").message);
  const NetworkId network = log->network();
  const std::vector<Hash> uploaded_heads = log->heads();
  Core core(read([](const NodeCore& node) { return node.identity; }), *std::move(log));

  const std::lock_guard tables(tables_mutex_);
  const std::lock_guard commit_lock(this->commit_lock(network));
  if (auto refused = screen()) return std::move(refused->response);
  if (auto refused = read([&](const NodeCore& node) { return refuse_log(node, core.log()); }))
    return std::move(refused->response);

  const fs::path dir = net_dir(config.state, network);
  // The file watcher would serve a directory that stayed, but one that was there before, such as an import
  // that it has not taken in yet, is not ours to remove.
  std::error_code ignored;
  const bool is_new = !fs::exists(dir, ignored);
  const auto forget = [&] {
    if (is_new) succeeded(with_context(remove_durably(dir), "remove network"));
    record_stamp(network, std::nullopt);
    logger.warn("a change that could not be saved was taken back");
  };
  const auto saved = [&]() -> Result<> {
    KLV_TRY(with_context(make_folder(dir), "meta"));
    KLV_TRY(with_context(write_meta(dir, {.since = now, .adopted = true}), "meta"));
    return with_context(save_log(network, core), "write log.bin");
  }();
  if (!saved) {
    logger.warn(saved.error().message);
    forget();
    return Response::text(500, not_saved);
  }

  std::optional<Tables> before;
  Answer answer = locked([&](NodeCore& node) {
    before.emplace(node, owed_);
    Answer made = take_up(node, share, std::move(core), uploaded_heads, now);
    // The log and the meta file are on disk already.
    made.effects.adopted.clear();
    made.effects.persist.clear();
    owed_.merge(made.effects);
    return made;
  });
  if (!apply_owed()) {
    locked([&](NodeCore& node) {
      node.nets.erase(network);
      before->put_back(node, owed_, answer.effects);
    });
    forget();
    return Response::text(500, not_saved);
  }
  wake_tasks();
  return std::move(answer.response);
}

std::optional<Answer> Shared::commit(const NetworkId& network, const Change& change) {
  CommitLine& line = commit_line(network);
  const Core* live = live_core(network);
  if (!live) {
    line.spare.reset();
    return std::nullopt;
  }
  Core next = line.spare ? *std::exchange(line.spare, std::nullopt) : *live;
  next.catch_up(*live);
  Answer answer = change(next);
  if (answer.effects.persist.empty()) {
    line.spare = std::move(next);
    return answer;
  }

  // A copy that is ahead of the disk is dropped.
  if (const auto saved = save_log(network, next); !saved) {
    logger.warn(saved.error().within("write log.bin").message, {{"network", network.to_hex()}});
    return refusal(500, not_saved);
  }
  next.settle();
  locked([&](NodeCore& node) { std::swap(node.find(network)->core, next); });
  line.spare = std::move(next);
  wake_tasks();
  return answer;
}

const Core* Shared::live_core(const NetworkId& network) const {
  return read([&](const NodeCore& node) -> const Core* {
    const auto net = node.nets.find(network);
    return net == node.nets.end() ? nullptr : &net->second.core;
  });
}

Result<bool> Shared::take_in(const NetworkId& network, ByteView change_list) {
  const auto parts = KLV_TRY(proto::unframe(change_list));
  ChangeBatch batch(parts);
  const bool is_served = read([&](const NodeCore& node) {
    const auto net = node.nets.find(network);
    if (net == node.nets.end()) return false;
    batch.drop_held([&](const Hash& hash) { return net->second.core.log().contains(hash); });
    return true;
  });
  if (!is_served || batch.empty()) return false;
  KLV_TRY(batch.check());
  if (batch.changes().empty()) return false;

  const std::lock_guard commit_lock(this->commit_lock(network));
  const auto answer = commit(network, [&](Core& core) {
    return core.insert(batch.changes()).added > 0 ? Answer{{}, {.persist = {network}}} : Answer();
  });
  if (answer && answer->response.status == 500) return fail("{}", not_saved);
  return answer && !answer->effects.persist.empty();
}

}  // namespace klv::agent
