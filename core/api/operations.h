#pragma once

#include "core/api/json.h"
#include "core/api/request.h"

// Every operation, under the name of the file that holds its family. docs/api.md has their keys.

namespace klv::api {

/// The reply is an object.
using Operation = Result<Json>(const Request&);

Operation create_network;                           // creation.cpp
Operation summary;                                  // summary.cpp
Operation config;                                   // device_config.cpp
Operation sync;                                     // sync.cpp
Operation names, set_name, remove_name;             // names.cpp
Operation create_invite, link_info, join, revoke;   // membership.cpp
Operation new_admin_key, public_code;               // admins.cpp
Operation add_admin, remove_admin;                  // admins.cpp
Operation add_node, remove_node, set_pool;          // nodes.cpp
Operation obfuscation, set_settings;                // settings.cpp
Operation served_networks, share_node, unshare;     // sharing.cpp
Operation share_info, adopt_shared, example_share;  // sharing.cpp

}  // namespace klv::api
