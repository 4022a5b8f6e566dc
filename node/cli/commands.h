#pragma once

#include "node/cli/command.h"

// The subcommands of klv-node, each in a file of its name.

namespace klv::cli {

Command gen_obfs_command();
Command gen_cert_command();
Command cert_command();
Command serve_command();
Command init_command();
Command agent_command();

}  // namespace klv::cli
