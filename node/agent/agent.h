#pragma once

#include "node/agent/config.h"

namespace klv::agent {

/// The daemon: the HTTP API, enforcement, gossip and the file watcher. It returns only with a failure.
Result<> run(const Config& config);

}  // namespace klv::agent
