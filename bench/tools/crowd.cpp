// Fills a network with people who each took an invite and joined with one device, without the minutes that
// so many real joins would take.

#include "core/base/files.h"
#include "core/base/text.h"
#include "core/netstate/addresses.h"
#include "core/netstate/testing/story.h"

namespace klv::netstate {
namespace {

using testing::Story;

Result<> admit(Log& log, const SecretKey& admin, const SecretKey& node, const std::string& device) {
  const UnixTime now = unix_now();
  const SecretKey secret = SecretKey::generate();
  const Hash invite =
      KLV_TRY(log.append(admin, CreateInvite{secret.public_key(), node.public_key(), now + 3600}, now));
  const JoinRequest request = Story::request({{invite.bytes}, secret}, device);
  const Ipv4 address = KLV_TRY(log.state()->check_join(request, node.public_key(), now));
  KLV_TRY(log.append(node, Join{request, address}, now));
  return {};
}

Result<> run(const char* log_file, const char* admin_key, const char* node_key_file, const char* count) {
  Log log = KLV_TRY(Log::from_bytes(KLV_TRY(read_file(log_file))));
  const SecretKey admin = KLV_TRY(SecretKey::from_base64(admin_key));
  const SecretKey node = KLV_TRY(SecretKey::from_bytes(KLV_TRY(read_file(node_key_file))));
  const auto devices = parse_number<size_t>(count);
  if (!devices) return fail("{} is not a number", count);

  for (size_t i = log.state()->devices.size(); i < *devices; ++i)
    KLV_TRY(admit(log, admin, node, fmt::format("device-{}", i)));
  return write_atomic(log_file, log.to_bytes());
}

}  // namespace
}  // namespace klv::netstate

int main(int argc, char** argv) {
  const auto outcome = argc == 5 ? klv::netstate::run(argv[1], argv[2], argv[3], argv[4])
                                 : klv::fail("usage: bench-crowd LOG_FILE ADMIN_KEY NODE_KEY_FILE DEVICES");
  if (!outcome) fmt::print(stderr, "{}\n", outcome.error());
  return outcome ? 0 : 1;
}
