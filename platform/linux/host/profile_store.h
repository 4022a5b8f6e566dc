#pragma once

#include "core/base/files.h"
#include "platform/host/profile.h"

namespace klv::platform {

/// The profile, in a file that only root can read.
class ProfileStore {
 public:
  explicit ProfileStore(const fs::path& stateFolder);

  /// None when there is no file, or one that cannot be read.
  const std::optional<Profile>& profile() const { return profile_; }
  /// One that cannot be written still holds while the host runs, or a full disk would have a restart on
  /// demand go back to a server that the user has left.
  Result<> save(const Profile& profile);

 private:
  fs::path file_;
  std::optional<Profile> profile_;
};

}  // namespace klv::platform
