#include "core/api/share_code.h"

#include "core/api/pasted_text.h"
#include "core/base/binary.h"
#include "core/crypto/random.h"

namespace klv::api {
namespace {

using namespace proto;

constexpr std::string_view prefix = "klv://share/";
constexpr uint8_t version = 1;

}  // namespace

Result<ShareCode> ShareCode::issue(const SecretKey& operator_key, const PublicKey& node, Bytes signed_record,
                                   UnixTime expires, uint32_t uses) {
  NodeRecord record = KLV_TRY(NodeRecord::from_signed(signed_record, node));
  const auto secret = random_value<ShareSecret>();
  return ShareCode{ShareGrant::sign(operator_key, node, ShareId::of(secret), expires, uses), secret,
                   std::move(signed_record), std::move(record)};
}

Result<ShareCode> ShareCode::parse(std::string_view text) {
  const auto encoded = pasted_after(prefix, text);
  if (!encoded) return fail("not a Kalvoren share code");
  const Bytes bytes = base64url::decode(*encoded).value_or(Bytes());

  ShareCode code;
  ShareGrant& grant = code.grant;
  Reader reader(bytes);
  if (reader.read<uint8_t>() != version) reader.reject("unknown version");
  const auto secret = ShareSecret::from_bytes(reader.raw(code.secret.bytes.size()));
  reader.read(grant.node, grant.expires, grant.uses, grant.operator_key, grant.signature, code.signed_record);
  if (!reader.finish()) return fail("the share code is damaged");

  code.secret = *secret;
  grant.id = ShareId::of(code.secret);
  if (!grant.is_signed()) return fail("the share code is not signed by its operator");
  code.record = KLV_TRY(NodeRecord::from_signed(code.signed_record, grant.node));
  return code;
}

std::string ShareCode::to_text() const {
  Writer writer;
  writer.write(version).raw(secret);
  writer.write(grant.node, grant.expires, grant.uses, grant.operator_key, grant.signature, signed_record);
  return std::string(prefix) + base64url::encode(writer.take());
}

}  // namespace klv::api
