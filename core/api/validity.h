#pragma once

#include <algorithm>

#include "core/api/request.h"
#include "core/netstate/limits.h"

namespace klv::api {

/// How long and how often an invite or a share may be used.
struct Validity {
  UnixTime expires;
  uint32_t uses;

  /// From "days" and "uses", which are brought into their ranges.
  static Result<Validity> requested_by(const Request& request) {
    constexpr UnixTime day = 86400;
    const auto days = std::clamp<uint64_t>(KLV_TRY(request.whole_number("days")).value_or(7), 1, 365);
    const auto uses = std::clamp<uint64_t>(KLV_TRY(request.whole_number("uses")).value_or(1), 1,
                                           netstate::limits::invite_uses);
    return Validity{KLV_TRY(request.now()) + days * day, static_cast<uint32_t>(uses)};
  }
};

}  // namespace klv::api
