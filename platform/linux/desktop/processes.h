#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/base/files.h"
#include "platform/desktop/applications.h"

// What /proc tells an ordinary user.

namespace klv::platform {

struct Process {
  ProcessId id;
  std::string name;
};

/// The process that has this id now.
std::optional<Process> findProcess(int32_t pid);

/// What a process runs.
struct ProcessImage {
  fs::path executable;
  std::vector<std::string> arguments;
  /// The last component of its control group.
  std::string unit;
};

/// Nothing once the process has ended, even if another now has its pid.
std::optional<ProcessImage> imageOf(ProcessId process);

/// Which of the user's processes holds each of these socket inodes. It reads the descriptors of them all, or
/// of those that `among` takes.
std::unordered_map<uint32_t, Process> socketOwners(const std::unordered_set<uint32_t>& inodes,
                                                   const std::function<bool(const Process&)>& among = {});

}  // namespace klv::platform
