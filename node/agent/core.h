#pragma once

#include "core/netstate/log.h"
#include "node/agent/answer.h"
#include "node/agent/self_info.h"
#include "node/agent/upload.h"

namespace klv::agent {

/// Who this node is, in every network.
struct Identity {
  SecretKey key;
  SelfInfo self_info;
};

/// The agent's copy of one network. Whenever its log grows, it brings the node's own record in line with the
/// self description.
class Core {
 public:
  Core(Identity identity, netstate::Log log);
  /// The log exactly as it is stored, even where the node's own record is behind: for a disk that cannot
  /// take the update.
  static Core as_stored(Identity identity, netstate::Log log);

  const netstate::Log& log() const { return log_; }
  /// Null while the log is empty. Valid until the log grows.
  const netstate::State* state() const { return log_.state().get(); }
  /// This node's record; null if the network does not list it.
  const netstate::Node* own_record() const;

  /// Answers a POST to "join" or "sync". `route` is what follows the network's prefix.
  Answer handle(std::string_view route, ByteView body, UnixTime now);

  // A join in the steps that `handle` takes one after the other, so that it can be checked on one copy and
  // taken in on another.

  /// A join that may be taken in: its request, and the address that it is to get.
  struct AdmittedJoin {
    netstate::JoinRequest request;
    Ipv4 address;
  };
  /// Or the answer to a join that adds nothing: its refusal, or for a device that has joined through that
  /// very invite already, its view again, so that a join whose answer was lost can be made again.
  std::variant<Answer, AdmittedJoin> check_join(ByteView body, UnixTime now) const;
  Answer admit(const AdmittedJoin& join, UnixTime now);

  /// Takes in what a later copy of the same core added since it was this one.
  void catch_up(const Core& later);

  /// Derives the state now, so that readers of a core that is put in place do not.
  void settle() const { (void)log_.state(); }

  // A sync in the steps that `handle` takes one after the other. Between them, the costly work of `Upload`
  // can be done without the node's lock; the log may have changed meanwhile.

  /// The refusal of a sync whose signer may not sync, if it is one. Drops from the upload what the log holds.
  std::optional<Answer> screen(Upload& upload, UnixTime now) const;
  /// Takes in a checked upload, and answers.
  Answer take_in(const Upload& upload);
  /// Why such a request may not sync, if it may not.
  std::optional<Answer> refusal_of(const proto::Credentials& credentials, UnixTime now) const;

  /// Takes in whichever are new and allowed. Their signatures must have been checked, as `verified` and
  /// reading a log do, so that this costs no signature under the node's lock.
  netstate::InsertReport insert(std::span<const netstate::Change> changes);

  /// Takes in a whole log, and says whether it had anything new.
  Result<bool> merge(const netstate::Log& other);

 private:
  struct AsStored {};
  Core(Identity identity, netstate::Log log, AsStored);

  Answer join(ByteView body, UnixTime now);
  Answer sync(ByteView body, UnixTime now);
  bool has_joined(const netstate::JoinRequest& request) const;
  Answer view_of(const PublicKey& device) const;
  Response sync_response(const PublicKey& asker, std::vector<Hash> have) const;
  void refresh();

  Identity identity_;
  netstate::Log log_;
};

}  // namespace klv::agent
