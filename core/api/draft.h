#pragma once

#include "core/api/request.h"
#include "core/netstate/log.h"

namespace klv::api {

inline constexpr std::string_view refused_by_rules =
    "the change was refused by the network rules (are you an admin?)";

/// A copy of the log that an operation is changing. The app sees it only if every step succeeds, so a change
/// that the rules would ignore never leaves this process.
struct Draft {
  netstate::Log log;
  UnixTime now;

  /// `for_guests` is the failure where the request's copy is a bundle.
  static Result<Draft> open(const Request& request,
                            std::string_view for_guests = "only admins and members hold the full network");

  /// Valid until the log next changes.
  const netstate::State& state() const { return *log.state(); }

  /// Signs the operation into the log. A malformed one fails in its own words, and one that does not count
  /// with `refusal`.
  Result<Hash> apply(const SecretKey& author, netstate::Operation operation,
                     std::string_view refusal = refused_by_rules);
};

}  // namespace klv::api
