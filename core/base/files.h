#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

#include "core/base/bytes.h"
#include "core/base/result.h"
#include "core/base/unique_fd.h"

// A failure here is the system's bare reason. The caller knows what the file is for, and adds that as
// context.

namespace klv {

namespace fs = std::filesystem;

Result<Bytes> read_file(const fs::path& path);
Result<std::string> read_text(const fs::path& path);

/// Nothing for a missing file. One that is there but cannot be read is a failure, and must not be
/// overwritten.
Result<std::optional<std::string>> read_text_if_present(const fs::path& path);

Result<Bytes> read_to_end(int fd);
Result<> write_all(int fd, ByteView bytes);

/// Replaces the file so that a reader, or a crash, finds the old content or the new. It is on disk on return.
/// The temporary file's name begins with "." and is unique, so writers may overlap.
Result<> write_atomic(const fs::path& path, ByteView content, mode_t mode = 0600);
Result<> write_atomic(const fs::path& path, std::string_view content, mode_t mode = 0600);

/// As `write_atomic`, for a caller that must know what a failure left behind. A failure means that the old
/// content is still there. Once the new content is in place only its durability can fail: that is the
/// value, and a crash may then still bring the old content back.
Result<std::optional<Error>> replace_file(const fs::path& path, ByteView content, mode_t mode = 0600);

/// Makes a folder's entries durable after a rename or removal in it.
Result<> sync_folder(const fs::path& folder);

/// The names of a folder's entries, in no particular order.
Result<std::vector<std::string>> list_folder(const fs::path& folder);

/// Makes the folder with its parents, unless it is there. It is on disk on return.
Result<> make_folder(const fs::path& folder);

/// Removes a file, or a folder with all that is in it, if it is there. It is off the disk on return.
Result<> remove_durably(const fs::path& path);

/// Makes the folder with its parents, and gives the folder itself mode 0700.
Result<> make_private_folder(const fs::path& folder);

/// Waits for an exclusive lock on an existing file or folder. It lasts as long as the descriptor.
Result<UniqueFd> lock_exclusive(const fs::path& path);

}  // namespace klv

template <>
struct fmt::formatter<std::filesystem::path> : formatter<string_view> {
  auto format(const std::filesystem::path& path, format_context& context) const {
    return formatter<string_view>::format(path.native(), context);
  }
};
