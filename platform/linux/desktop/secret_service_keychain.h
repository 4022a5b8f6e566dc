#pragma once

#include <QTimer>

#include "platform/desktop/keychain.h"

namespace klv::platform {

/// The desktop's keyring. There is no other place to fall back on.
class SecretServiceKeychain : public Keychain {
 public:
  SecretServiceKeychain();

  Result<std::optional<QString>> get(const QString& account) override;
  Result<> set(const QString& account, const QString& secret) override;
  Result<> remove(const QString& account) override;
  Result<> check() override;
  void requestUnlock() override;

 private:
  template <class T>
  Result<T> noted(Result<T> outcome);

  /// Keyrings do not signal every way in which they open, so one that is closed is asked again and again.
  QTimer recheck_;
};

}  // namespace klv::platform
