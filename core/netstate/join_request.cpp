#include "core/netstate/join_request.h"

#include "core/base/binary.h"
#include "core/netstate/form.h"

namespace klv::netstate {
namespace {

Bytes signed_bytes(const JoinRequest& request) {
  return encode_tagged("klv-join-v1", request.invite, request.invite_key, request.device, request.user_name);
}

}  // namespace

Result<JoinRequest> JoinRequest::make(const InviteId& invite, const SecretKey& invite_secret,
                                      const SecretKey& device, const WgPublicKey& wg, std::string device_name,
                                      std::optional<std::string> user_name) {
  JoinRequest request{invite,
                      invite_secret.public_key(),
                      {device.public_key(), wg, std::move(device_name)},
                      std::move(user_name)};
  KLV_TRY(check_form(request));
  const Bytes message = signed_bytes(request);
  request.invite_signature = invite_secret.sign(message);
  request.device_signature = device.sign(message);
  return request;
}

Result<JoinRequest> JoinRequest::from_bytes(ByteView bytes) {
  auto request = KLV_TRY(with_context(decode<JoinRequest>(bytes), "bad join request"));
  KLV_TRY(check_form(request));
  return request;
}

Bytes JoinRequest::to_bytes() const { return encode(*this); }

bool JoinRequest::verify() const {
  const Bytes message = signed_bytes(*this);
  return invite_key.verify(message, invite_signature) && device.key.verify(message, device_signature);
}

}  // namespace klv::netstate
