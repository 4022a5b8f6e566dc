#include "platform/linux/host/profile_store.h"

#include "core/base/binary.h"
#include "platform/linux/host/host_log.h"

namespace klv::platform {
namespace {

constexpr std::string_view tag = "KLVVPN1";

Result<Profile> readProfile(const fs::path& file) {
  const Bytes bytes = KLV_TRY(read_file(file));
  if (!text_of(bytes).starts_with(tag)) return fail("not a profile");
  return decode<Profile>(ByteView(bytes).subspan(tag.size()));
}

}  // namespace

ProfileStore::ProfileStore(const fs::path& stateFolder) : file_(stateFolder / "profile") {
  if (const auto read = readProfile(file_)) {
    profile_ = *read;
  } else if (!read.error().is(std::errc::no_such_file_or_directory)) {
    hostLog.error("read {}: {}", file_, read.error());
  }
}

Result<> ProfileStore::save(const Profile& profile) {
  profile_ = profile;
  return with_context(write_atomic(file_, encode_tagged(tag, profile)), "write {}", file_);
}

}  // namespace klv::platform
