#pragma once

#include "core/base/files.h"

namespace klv::platform {

/// Where the app keeps and finds its files. A folder need not exist yet; an empty path means there is none.
struct AppFolders {
  /// The user's home.
  fs::path home;
  /// The app's own lasting files, such as its networks.
  fs::path data;
  /// Private to the user and gone after logging out: sockets and short-lived secrets.
  fs::path runtime;
  /// The programs that the app carries: the extension and `klv-node`.
  fs::path programs;
};

}  // namespace klv::platform
