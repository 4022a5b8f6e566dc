#include "node/agent/change_batch.h"

#include <unordered_map>
#include <unordered_set>

namespace klv::agent {

using netstate::Change;

ChangeBatch::ChangeBatch(std::span<const ByteView> parts) {
  parts_.reserve(parts.size());
  // The same change in another form differs only in its signature, which the hash leaves out.
  std::unordered_set<Hash, BytesHash> seen;
  for (const ByteView bytes : parts) {
    const auto hash = Change::hash_of(bytes);
    if (!hash || seen.insert(*hash).second) parts_.push_back({hash, Change::parents_of(bytes), bytes});
  }
}

void ChangeBatch::drop_held(const std::function<bool(const Hash&)>& is_held) {
  std::erase_if(parts_, [&](Part& part) {
    if (part.hash && is_held(*part.hash)) return true;
    if (part.parents) std::erase_if(*part.parents, is_held);
    return false;
  });
}

void ChangeBatch::drop_orphans() {
  // A part is kept once every parent that the log lacks is a kept part; the rest wait for parents that
  // never come. Parts that cannot be read are kept, for decoding to refuse them with a reason.
  std::unordered_map<Hash, size_t, BytesHash> index_of;
  for (size_t index = 0; index < parts_.size(); ++index) {
    if (parts_[index].hash) index_of.emplace(*parts_[index].hash, index);
  }
  std::vector<size_t> waiting_for(parts_.size(), 0);
  std::unordered_multimap<size_t, size_t> children;
  std::vector<bool> kept(parts_.size(), false);
  std::vector<size_t> ready;
  for (size_t index = 0; index < parts_.size(); ++index) {
    const Part& part = parts_[index];
    bool lost = false;
    for (const Hash& parent : part.parents.value_or(std::vector<Hash>())) {
      const auto found = index_of.find(parent);
      if (found == index_of.end()) {
        lost = true;
        break;
      }
      ++waiting_for[index];
      children.emplace(found->second, index);
    }
    if (lost) {
      waiting_for[index] = SIZE_MAX;
    } else if (waiting_for[index] == 0) {
      ready.push_back(index);
    }
  }
  while (!ready.empty()) {
    const size_t index = ready.back();
    ready.pop_back();
    kept[index] = true;
    const auto [first, last] = children.equal_range(index);
    for (auto child = first; child != last; ++child) {
      if (waiting_for[child->second] != SIZE_MAX && --waiting_for[child->second] == 0)
        ready.push_back(child->second);
    }
  }

  std::vector<Part> rooted;
  rooted.reserve(parts_.size());
  for (size_t index = 0; index < parts_.size(); ++index) {
    if (kept[index]) rooted.push_back(std::move(parts_[index]));
  }
  orphans_ += parts_.size() - rooted.size();
  parts_ = std::move(rooted);
}

Result<> ChangeBatch::check() {
  drop_orphans();
  std::vector<Change> decoded;
  decoded.reserve(parts_.size());
  for (const Part& part : parts_) decoded.push_back(KLV_TRY(Change::from_bytes(part.bytes)));
  parts_.clear();
  changes_ = netstate::verified(decoded);
  rejected_ = decoded.size() - changes_.size();
  return {};
}

}  // namespace klv::agent
