#pragma once

#include <cstdint>

namespace klv::netstate {

/// What a key is in a network.
enum class Role : uint8_t { member = 0, guest = 1, root = 2, admin = 3, node = 4, none = 255 };

constexpr bool is_device(Role role) { return role == Role::member || role == Role::guest; }

}  // namespace klv::netstate
