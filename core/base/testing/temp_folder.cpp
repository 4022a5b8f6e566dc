#include "core/base/testing/temp_folder.h"

#include <cstdlib>

namespace klv::testing {

TempFolder::TempFolder() {
  std::string name = fs::temp_directory_path() / "klv-test-XXXXXX";
  if (!::mkdtemp(name.data())) throw std::system_error(errno, std::generic_category(), name);
  path_ = name;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace klv::testing
