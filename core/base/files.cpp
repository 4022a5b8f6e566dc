#include "core/base/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace klv {
namespace {

Result<UniqueFd> open_for_reading(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return fail_errno();
  return fd;
}

fs::path parent_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : "."; }

Result<> fill_and_rename(int fd, const char* temporary, const fs::path& path, ByteView content, mode_t mode) {
  KLV_TRY(write_all(fd, content));
  if (::fchmod(fd, mode) < 0 || ::fsync(fd) < 0 || ::rename(temporary, path.c_str()) < 0) return fail_errno();
  return {};
}

}  // namespace

Result<Bytes> read_to_end(int fd) {
  Bytes content;
  std::array<uint8_t, 16384> chunk;
  for (;;) {
    const ssize_t count = TEMP_FAILURE_RETRY(::read(fd, chunk.data(), chunk.size()));
    if (count < 0) return fail_errno();
    if (count == 0) return content;
    append(content, ByteView(chunk).first(count));
  }
}

Result<> write_all(int fd, ByteView bytes) {
  while (!bytes.empty()) {
    const ssize_t count = TEMP_FAILURE_RETRY(::write(fd, bytes.data(), bytes.size()));
    if (count < 0) return fail_errno();
    bytes = bytes.subspan(count);
  }
  return {};
}

Result<Bytes> read_file(const fs::path& path) {
  const UniqueFd fd = KLV_TRY(open_for_reading(path));
  return read_to_end(fd.get());
}

Result<std::string> read_text(const fs::path& path) {
  const Bytes content = KLV_TRY(read_file(path));
  return std::string(text_of(content));
}

Result<std::optional<std::string>> read_text_if_present(const fs::path& path) {
  auto text = read_text(path);
  if (!text && text.error().is(std::errc::no_such_file_or_directory)) return std::nullopt;
  return KLV_TRY(std::move(text));
}

Result<std::optional<Error>> replace_file(const fs::path& path, ByteView content, mode_t mode) {
  const fs::path folder = parent_of(path);
  std::string temporary = folder / fmt::format(".{}.XXXXXX", path.filename());
  const UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd) return fail_errno();
  if (auto written = fill_and_rename(fd.get(), temporary.c_str(), path, content, mode); !written) {
    ::unlink(temporary.c_str());
    return fail(written.error());
  }
  auto synced = sync_folder(folder);
  return synced ? std::nullopt : std::optional(synced.error());
}

Result<> write_atomic(const fs::path& path, ByteView content, mode_t mode) {
  const auto unsynced = KLV_TRY(replace_file(path, content, mode));
  if (unsynced) return fail(*unsynced);
  return {};
}

Result<> write_atomic(const fs::path& path, std::string_view content, mode_t mode) {
  return write_atomic(path, bytes_of(content), mode);
}

Result<> sync_folder(const fs::path& folder) {
  const UniqueFd fd = KLV_TRY(open_for_reading(folder));
  if (::fsync(fd.get()) < 0) return fail_errno();
  return {};
}

Result<std::vector<std::string>> list_folder(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    names.push_back(entry->path().filename());
  }
  if (error) return fail(error);
  return names;
}

Result<> make_folder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return {};
  const fs::path parent = parent_of(folder);
  if (parent != folder) KLV_TRY(make_folder(parent));
  fs::create_directory(folder, error);
  if (error) return fail(error);
  return sync_folder(parent);
}

Result<> remove_durably(const fs::path& path) {
  std::error_code error;
  const auto removed = fs::remove_all(path, error);
  if (error) return fail(error);
  return removed > 0 ? sync_folder(parent_of(path)) : Result<>();
}

Result<> make_private_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error) fs::permissions(folder, fs::perms::owner_all, error);
  if (error) return fail(error);
  return {};
}

Result<UniqueFd> lock_exclusive(const fs::path& path) {
  UniqueFd fd = KLV_TRY(open_for_reading(path));
  if (TEMP_FAILURE_RETRY(::flock(fd.get(), LOCK_EX)) < 0) return fail_errno();
  return fd;
}

}  // namespace klv
