#pragma once

#include "core/netstate/history.h"
#include "core/netstate/state.h"

namespace klv::netstate {

/// Changes that were known already are in none of the counts.
struct InsertReport {
  size_t added = 0;
  size_t rejected = 0;
  /// Those with an unknown parent. They are not kept.
  size_t orphans = 0;
};

/// One copy of a network's signed changes. It only grows, and holds every ancestor of whatever it holds.
/// It is for one thread at a time, even where it is const.
class Log {
 public:
  /// An empty copy, to be filled from another.
  explicit Log(const NetworkId& network) : network_(network) {}

  /// A new network.
  static Result<Log> create(const SecretKey& root, Genesis genesis, UnixTime time);

  /// The file form. Every signature is verified, and one bad change fails the whole.
  static Result<Log> from_bytes(ByteView bytes);
  Bytes to_bytes() const;

  const NetworkId& network() const { return network_; }
  size_t size() const { return history_.graph().size(); }
  bool contains(const Hash& hash) const { return history_.graph().find(hash).has_value(); }
  /// Null if the log does not hold it.
  const Change* find(const Hash& hash) const {
    const auto index = history_.graph().find(hash);
    return index ? &history_.graph()[*index] : nullptr;
  }

  /// Null while the log is empty. It is derived when first asked for, and outlasts later changes to the log.
  std::shared_ptr<const State> state() const;

  /// The changes that are nobody's parent, in hash order.
  std::vector<Hash> heads() const { return history_.graph().heads(); }

  /// Every change that is neither in `have` nor an ancestor of one that is, parents first.
  std::vector<Change> missing(std::span<const Hash> have) const;

  /// Takes what `later` holds beyond this log's changes, as `later` found them, so that nothing is checked
  /// again. `later` must have been this log when it had as many changes.
  void catch_up(const Log& later);

  /// What that key may see: a guest its view, a stranger nothing, anybody else everything.
  std::vector<Change> changes_for(const PublicKey& key) const;

  /// Takes whichever are valid and new, in any order.
  InsertReport insert_all(std::span<const Change> changes);
  /// The same for changes whose signatures the caller has checked with `verified`, so that this can be done
  /// away from whatever guards the log.
  InsertReport insert_verified(std::span<const Change> changes);

  /// Signs a change on top of all the heads. It is added even if its author lacks the right for it: the
  /// state's `ignored` tells.
  Result<Hash> append(const SecretKey& author, Operation operation, UnixTime time);

 private:
  Result<> admit(const Change& change);

  NetworkId network_;
  History history_;
  mutable std::shared_ptr<const State> state_;
};

}  // namespace klv::netstate
