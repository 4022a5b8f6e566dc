#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "core/crypto/signing.h"
#include "core/crypto/wg_keys.h"
#include "core/netstate/ids.h"

namespace klv::netstate {

/// What a device says of itself when it enters a network.
struct DeviceInfo {
  PublicKey key;
  WgPublicKey wg;
  std::string name;

  static auto fields(auto& self) { return std::tie(self.key, self.wg, self.name); }
};

/// Signed by the invite's secret and by the new device. A node holds neither, so it cannot make one up.
struct JoinRequest {
  InviteId invite;
  PublicKey invite_key;
  DeviceInfo device;
  /// Used only where the invite brings a new person, who is otherwise named after the device.
  std::optional<std::string> user_name;
  Signature invite_signature;
  Signature device_signature;

  static Result<JoinRequest> make(const InviteId& invite, const SecretKey& invite_secret,
                                  const SecretKey& device, const WgPublicKey& wg, std::string device_name,
                                  std::optional<std::string> user_name);

  /// Checks the form, but not the signatures.
  static Result<JoinRequest> from_bytes(ByteView bytes);
  Bytes to_bytes() const;

  bool verify() const;

  static auto fields(auto& self) {
    return std::tie(self.invite, self.invite_key, self.device, self.user_name, self.invite_signature,
                    self.device_signature);
  }
};

}  // namespace klv::netstate
