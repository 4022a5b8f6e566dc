#pragma once

#include <map>

#include "core/netstate/ids.h"
#include "node/agent/config.h"
#include "node/agent/runner.h"

// Each network has obfuscation parameters of its own. The fronts read them from one file for each network,
// and only when they start.

namespace klv::agent {

inline fs::path obfs_dir(const fs::path& etc) { return etc / "obfs.d"; }
fs::path obfs_file(const fs::path& etc, const netstate::NetworkId& network);

/// The lines of a parameter text without comments, spacing and order, so that two texts can be compared.
std::vector<std::string> normalize_obfs(std::string_view text);

/// The parameter text of every served network, as its state holds it.
using ObfsPlan = std::map<netstate::NetworkId, std::string>;

/// Makes the files follow the plan. If any has to change, the fronts are owed a restart. The debt is on disk
/// before the change is, so it outlasts a failure and the process.
Result<> sync_obfs(const Config& config, const ObfsPlan& plan);

bool fronts_restart_owed(const Config& config);
/// Only success settles the debt.
Result<> restart_fronts(Runner& runner, const Config& config);

}  // namespace klv::agent
