#include "core/netstate/log.h"

#include <unordered_set>

#include "core/base/binary.h"
#include "core/netstate/guest_view.h"
#include "core/netstate/replay.h"

namespace klv::netstate {
namespace {

constexpr std::string_view magic = "KLVLOG1";

}  // namespace

Result<Log> Log::create(const SecretKey& root, Genesis genesis, UnixTime time) {
  const Change first = KLV_TRY(Change::genesis(root, std::move(genesis), time));
  Log log(first.network());
  KLV_TRY(log.admit(first));
  return log;
}

Result<Log> Log::from_bytes(ByteView bytes) {
  Reader reader(bytes);
  if (text_of(reader.raw(magic.size())) != magic) return fail("not a Kalvoren log");
  Log log(reader.read<NetworkId>());
  std::vector<Change> changes;
  for (auto count = reader.read<uint32_t>(); count > 0; --count) {
    const auto encoded = reader.read<ByteView>();
    if (!reader.ok()) break;
    changes.push_back(KLV_TRY(Change::from_bytes(encoded)));
  }
  KLV_TRY(with_context(reader.finish(), "damaged log"));

  if (const size_t added = log.insert_all(changes).added; added != changes.size()) {
    return fail("damaged log: {} of its {} changes do not verify", changes.size() - added, changes.size());
  }
  return log;
}

Bytes Log::to_bytes() const {
  const Graph& graph = history_.graph();
  Writer writer;
  writer.raw(bytes_of(magic)).write(network_, graph.size());
  for (Index index = 0; index < graph.size(); ++index) writer.write(graph[index].to_bytes());
  return writer.take();
}

std::shared_ptr<const State> Log::state() const {
  if (!state_ && size() > 0) state_ = std::make_shared<const State>(replay(history_));
  return state_;
}

std::vector<Change> Log::missing(std::span<const Hash> have) const {
  const Graph& graph = history_.graph();
  std::vector<bool> held(graph.size());
  for (const Hash& hash : have) {
    if (const auto index = graph.find(hash)) held[*index] = true;
  }
  std::vector<Change> changes;
  for (Index index = graph.size(); index-- > 0;) {
    if (!held[index]) {
      changes.push_back(graph[index]);
      continue;
    }
    for (Index parent : graph.parents(index)) held[parent] = true;
  }
  std::ranges::reverse(changes);
  return changes;
}

void Log::catch_up(const Log& later) {
  if (later.size() <= size()) return;
  history_.catch_up(later.history_);
  state_.reset();
}

std::vector<Change> Log::changes_for(const PublicKey& key) const {
  switch (size() > 0 ? state()->authority(key) : Role::none) {
    case Role::none: return {};
    case Role::guest: return guest_view(history_, *state(), key);
    default: return missing({});
  }
}

InsertReport Log::insert_all(std::span<const Change> changes) {
  // What is held, or comes twice, costs no signature.
  std::vector<Change> unknown;
  std::unordered_set<Hash, BytesHash> seen;
  size_t elsewhere = 0;
  for (const Change& change : changes) {
    if (change.network() != network_) {
      ++elsewhere;
    } else if (!contains(change.hash()) && seen.insert(change.hash()).second) {
      unknown.push_back(change);
    }
  }
  const std::vector<Change> valid = verified(unknown);
  InsertReport report = insert_verified(valid);
  report.rejected += elsewhere + unknown.size() - valid.size();
  return report;
}

InsertReport Log::insert_verified(std::span<const Change> valid) {
  InsertReport report;

  // A change that comes before a parent waits for it, and then goes on from that parent in its list.
  struct Pending {
    const Change* change;
    size_t parents_found = 0;
  };
  std::unordered_multimap<Hash, Pending, BytesHash> waiting;
  std::vector<Pending> ready;
  for (const Change& next : valid) {
    if (next.network() != network_) {
      ++report.rejected;
      continue;
    }
    for (ready.push_back({&next}); !ready.empty();) {
      auto [change, found] = ready.back();
      ready.pop_back();
      const auto& parents = change->parents();
      while (found < parents.size() && contains(parents[found])) ++found;
      if (found < parents.size()) {
        waiting.emplace(parents[found], Pending{change, found});
      } else if (!contains(change->hash())) {
        if (!admit(*change)) {
          ++report.rejected;
          continue;
        }
        ++report.added;
        while (auto woken = waiting.extract(change->hash())) ready.push_back(woken.mapped());
      }
    }
  }
  report.orphans = waiting.size();
  return report;
}

Result<Hash> Log::append(const SecretKey& author, Operation operation, UnixTime time) {
  if (size() == 0) return fail("no genesis");
  const Change change = KLV_TRY(Change::sign(network_, heads(), author, std::move(operation), time));
  if (const auto* join = change.as<Join>(); join && !join->request.verify())
    return fail("the join request has a bad signature");
  KLV_TRY(admit(change));
  return change.hash();
}

Result<> Log::admit(const Change& change) {
  KLV_TRY(history_.admit(change));
  state_.reset();
  return {};
}

}  // namespace klv::netstate
