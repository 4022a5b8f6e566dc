#pragma once

#include <QMap>

#include "platform/desktop/keychain.h"

namespace klv::platform {

/// Secrets that last as long as the object. It acts locked while `available` is false.
class MemoryKeychain : public Keychain {
 public:
  Result<std::optional<QString>> get(const QString& account) override {
    KLV_TRY(check());
    return secrets.contains(account) ? std::optional(secrets[account]) : std::nullopt;
  }
  Result<> set(const QString& account, const QString& secret) override {
    KLV_TRY(check());
    secrets[account] = secret;
    return {};
  }
  Result<> remove(const QString& account) override {
    KLV_TRY(check());
    secrets.remove(account);
    return {};
  }
  Result<> check() override {
    if (!available.value()) return fail("the keychain is locked");
    return {};
  }
  void requestUnlock() override {}

  QMap<QString, QString> secrets;
};

}  // namespace klv::platform
