#pragma once

#include <string>

namespace klv::api {

/// Runs the operation that a JSON request names, and gives its JSON reply. Whatever goes wrong is in the
/// reply. It keeps no state, and blocks for as long as a node takes.
std::string call(const char* request);

}  // namespace klv::api
