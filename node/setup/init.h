#pragma once

#include "node/agent/runner.h"
#include "node/setup/init_args.h"

namespace klv::init {

/// Makes this server a node, and returns the line of JSON that describes it. What an earlier run made is
/// kept, and a service is restarted only if something that it has read has changed.
Result<std::string> run(agent::Runner& runner, const InitArgs& args);

}  // namespace klv::init
