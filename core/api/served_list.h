#pragma once

#include "core/api/json.h"
#include "core/base/result.h"

namespace klv::api {

/// The networks that a server lists for its operator, with the known keys of each alone. The text comes
/// from outside, so reading it takes little more memory than the text, however it is nested.
Result<Json> read_served_list(std::string_view text);

}  // namespace klv::api
