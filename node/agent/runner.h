#pragma once

#include <string>
#include <vector>

#include "core/base/result.h"

namespace klv::agent {

/// The one way in which the node runs system tools.
class Runner {
 public:
  virtual ~Runner() = default;

  /// Waits for the program, and returns its standard output if it ends with status 0.
  virtual Result<std::string> run(const std::string& program, const std::vector<std::string>& arguments,
                                  std::string_view input = {}) = 0;
};

/// Finds programs on the search path. No shell is involved, and any thread may call it.
class System final : public Runner {
 public:
  Result<std::string> run(const std::string& program, const std::vector<std::string>& arguments,
                          std::string_view input = {}) override;
};

/// Lets the program use our own standard streams, waits for it, and says whether it ended with status 0.
Result<bool> run_attached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace klv::agent
