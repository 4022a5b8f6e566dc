/*
 * Reads and writes the network's secrets in the keychain and attaches them to the core's requests.
 * Each secret has an account of its own, made of a prefix for its kind and the network's id.
 */
#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/support/outside_sentences.h"
#include "platform/desktop/keychain.h"

namespace klv::app {
namespace {

/// By `NetworkStore::Secret`. The network's id follows.
constexpr const char* accountPrefixes[] = {"admin.", "device.", "wg."};

template <class T>
Result<T> explained(Result<T> outcome) {
  if (!outcome) return failure(tr("Couldn't use the keychain: %@", ownWords(outcome.error())));
  return outcome;
}

}  // namespace

Result<std::optional<QString>> NetworkStore::secret(Secret kind) const {
  if (!stored_.networkID) return std::nullopt;
  // The prefix is picked by the enum's value, so both lists must keep the same order:
  // `Secret::device` of network "n1" is "device.n1".
  return explained(desktop().keychain->get(accountPrefixes[std::to_underlying(kind)] + *stored_.networkID));
}

// Takes the id from the caller, because `create` and `enter` store secrets before `stored_` has
// one.
Result<> NetworkStore::storeSecret(Secret kind, const QString& network, const QJsonValue& value) const {
  if (network.isEmpty() || !value.isString()) return failure(tr("bad reply"));
  return explained(
      desktop().keychain->set(accountPrefixes[std::to_underlying(kind)] + network, value.toString()));
}

Result<> NetworkStore::checkKeychain() const { return explained(desktop().keychain->check()); }

Result<QString> NetworkStore::adminKey(const QString& refusal) const {
  const auto key = KLV_TRY(secret(Secret::admin));
  // The key alone isn't enough: `requestAdmin` stores one before any admin has approved it.
  if (!key || !isAdmin()) return failure(refusal);
  return *key;
}

Result<QJsonObject> NetworkStore::base(QJsonObject request) const {
  request["kind"] = stored_.kind;
  request["copy"] = stored_.copy.value_or("");
  // A secret that doesn't exist is left out, but a keychain failure fails the whole request.
  if (const auto device = KLV_TRY(secret(Secret::device))) request["device_secret"] = *device;
  if (const auto admin = KLV_TRY(secret(Secret::admin))) request["admin_secret"] = *admin;
  return request;
}

}  // namespace klv::app
