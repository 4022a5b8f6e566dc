#pragma once

#include "core/base/files.h"

namespace klv::init {

/// Held while a set-up runs, so that a second one never runs beside it. It lies in the state folder, where
/// only root may write or hold it, and it lasts as long as the descriptor: no program that set-up starts
/// keeps it.
Result<UniqueFd> lock_set_up(const fs::path& state);

}  // namespace klv::init
