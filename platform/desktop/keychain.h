#pragma once

#include <QProperty>
#include <QString>
#include <optional>

#include "core/base/result.h"

namespace klv::platform {

/// The user's secrets of the service "com.kalvoren.network.keys", by account name. Main thread only. A call
/// is brief: it never waits for the user, and fails while the keychain is locked or cannot be reached.
class Keychain {
 public:
  virtual ~Keychain() = default;

  /// Nothing only when the secret is known to be absent. After a failure it may well be there.
  virtual Result<std::optional<QString>> get(const QString& account) = 0;

  /// Replaces in place: a failure leaves the earlier secret.
  virtual Result<> set(const QString& account, const QString& secret) = 0;

  /// Removing what is absent succeeds.
  virtual Result<> remove(const QString& account) = 0;

  /// Fails unless a secret could be stored now. Ask before doing what cannot be done again.
  virtual Result<> check() = 0;

  /// Has the desktop ask the user to open the keychain, or to make one. The answer shows in `available`.
  virtual void requestUnlock() = 0;

  /// As last seen. It turns true when a locked keychain opens, which is the time to read again.
  QProperty<bool> available{true};
};

}  // namespace klv::platform
