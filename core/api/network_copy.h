#pragma once

#include "core/api/request.h"
#include "core/netstate/log.h"

// The copy of a network that the app keeps and sends with each request: {"kind", "copy"}. Admins and members
// hold the whole log. A guest holds a bundle: the changes of its view.

namespace klv::api {

using Bundle = std::vector<netstate::Change>;

class NetworkCopy {
 public:
  /// A bundle can be read only with its guest's key; `keyless` is the failure without one.
  static Result<NetworkCopy> read(const Request& request,
                                  std::string_view keyless = "device key needed for a guest copy");

  /// What a node has sent to `device`, which expects a part of `network`.
  static Result<NetworkCopy> receive(Bundle changes, const netstate::NetworkId& network,
                                     const PublicKey& device);

  static Result<NetworkCopy> of_log(netstate::Log log);
  static Result<NetworkCopy> of_bundle(Bundle bundle, const PublicKey& guest);

  const netstate::State& state() const { return *state_; }
  /// Null for a guest's copy.
  const netstate::Log* log() const { return std::get_if<netstate::Log>(&content_); }
  /// Null for a full copy.
  const Bundle* bundle() const { return std::get_if<Bundle>(&content_); }

  /// "kind", "copy" and "network_id".
  nlohmann::json to_reply() const;

 private:
  NetworkCopy(std::variant<netstate::Log, Bundle> content, std::shared_ptr<const netstate::State> state)
      : content_(std::move(content)), state_(std::move(state)) {}

  std::variant<netstate::Log, Bundle> content_;
  std::shared_ptr<const netstate::State> state_;
};

/// The request's log, which is not empty. `for_guests` is the failure where the copy is a bundle.
Result<netstate::Log> read_log(const Request& request, std::string_view for_guests);

/// "kind", "copy" and "network_id".
nlohmann::json reply_with(const netstate::Log& log);

}  // namespace klv::api
