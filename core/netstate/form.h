#pragma once

#include "core/netstate/operations.h"

// What an operation must look like, whoever signs it and whatever the network holds. One that fails here can
// be neither signed nor decoded.

namespace klv::netstate {

Result<> check_form(const Operation& operation);
Result<> check_form(const JoinRequest& request);

/// Lower-case DNS labels, with dots between them.
bool is_valid_name(std::string_view name);

}  // namespace klv::netstate
