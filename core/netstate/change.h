#pragma once

#include <memory>
#include <span>

#include "core/netstate/operations.h"

namespace klv::netstate {

/// One signed entry of a network's log. It is immutable, cheap to copy and always well formed.
class Change {
 public:
  /// The first change of a new network, which fixes that network's id.
  static Result<Change> genesis(const SecretKey& root, Genesis genesis, UnixTime time);

  static Result<Change> sign(const NetworkId& network, std::vector<Hash> parents, const SecretKey& author,
                             Operation operation, UnixTime time);

  /// Checks the form, but not the signatures.
  static Result<Change> from_bytes(ByteView bytes);
  /// The hash that `from_bytes` would give, without decoding. Nothing if the bytes are too short to be a
  /// change.
  static std::optional<Hash> hash_of(ByteView bytes);
  /// The parents that `from_bytes` would give, read without decoding the rest. Nothing if the bytes are
  /// too short to hold them.
  static std::optional<std::vector<Hash>> parents_of(ByteView bytes);
  const Bytes& to_bytes() const { return data_->bytes; }

  /// The author's signature, and for a join those of its request too.
  bool verify() const;

  /// Covers everything but the author's signature, so signing again cannot make a second change.
  const Hash& hash() const { return data_->hash; }

  const NetworkId& network() const { return data_->body.network; }
  /// In ascending order.
  const std::vector<Hash>& parents() const { return data_->body.parents; }
  const PublicKey& author() const { return data_->body.author; }
  /// What the author claims. It is shown to people, and decides nothing.
  UnixTime time() const { return data_->body.time; }
  const Operation& operation() const { return data_->body.operation; }

  /// The operation, if it is a `T`.
  template <class T>
  const T* as() const {
    return std::get_if<T>(&operation());
  }

 private:
  struct Body {
    NetworkId network;
    std::vector<Hash> parents;
    PublicKey author;
    UnixTime time = 0;
    Operation operation;

    Result<> check() const;
    static auto fields(auto& self) {
      return std::tie(self.network, self.parents, self.author, self.time, self.operation);
    }
  };

  struct Data {
    Hash hash;
    Body body;
    Bytes bytes;
  };

  Change(Body body, Bytes bytes);

  std::shared_ptr<const Data> data_;
};

/// Those of `changes` that verify, in their order. A long list is spread over the processor's cores.
std::vector<Change> verified(std::span<const Change> changes);

}  // namespace klv::netstate
