#include "platform/linux/desktop/secret_service_keychain.h"

#include <tuple>

#include <libsecret/secret.h>

#include "platform/linux/desktop/glib_owners.h"

namespace klv::platform {
namespace {

using namespace std::chrono_literals;

constexpr const char* serviceName = "com.kalvoren.network.keys";

const SecretSchema schema = {
    .name = serviceName,
    .flags = SECRET_SCHEMA_NONE,
    .attributes = {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

using Service = GOwned<SecretService>;
using Collection = GOwned<SecretCollection>;
using Item = GOwned<SecretItem>;
using Value = GOwned<SecretValue, secret_value_unref>;
using Attributes = GOwned<GHashTable, g_hash_table_unref>;

Failure locked() { return fail("the keyring is locked"); }

Attributes attributesOf(const QString& account) {
  return Attributes(
      secret_attributes_build(&schema, "service", serviceName, "account", qUtf8Printable(account), nullptr));
}

Result<Service> connectService() {
  GErrorSlot error;
  Service service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error));
  KLV_TRY(with_context(error.result(), "the keyring cannot be reached"));
  return service;
}

/// Null when the user has none yet.
Result<Collection> defaultCollection(const Service& service) {
  GErrorSlot error;
  Collection collection(secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                         SECRET_COLLECTION_NONE, nullptr, error));
  KLV_TRY(error.result());
  return collection;
}

Result<Collection> openCollection() {
  Collection collection = KLV_TRY(defaultCollection(KLV_TRY(connectService())));
  if (!collection) return fail("there is no keyring yet");
  if (secret_collection_get_locked(collection.get())) return locked();
  return collection;
}

/// Null when it is known to be absent.
Result<Item> findItem(const QString& account) {
  const Service service = KLV_TRY(connectService());
  GErrorSlot error;
  const GOwned<GList, g_list_free> found(secret_service_search_sync(
      service.get(), &schema, attributesOf(account).get(), SECRET_SEARCH_NONE, nullptr, error));
  KLV_TRY(error.result());
  if (!found) {
    // Some keyrings hide their items while they are locked.
    KLV_TRY(openCollection());
    return Item();
  }
  Item item(static_cast<SecretItem*>(found->data));
  if (secret_item_get_locked(item.get())) return locked();
  return item;
}

Result<std::optional<QString>> readSecret(const QString& account) {
  const Item item = KLV_TRY(findItem(account));
  if (!item) return std::nullopt;
  GErrorSlot error;
  secret_item_load_secret_sync(item.get(), nullptr, error);
  KLV_TRY(error.result());
  const Value value(secret_item_get_secret(item.get()));
  gsize size = 0;
  const char* bytes = secret_value_get(value.get(), &size);
  return QString::fromUtf8(bytes, static_cast<qsizetype>(size));
}

Result<> writeSecret(const QString& account, const QString& secret) {
  const Value value(secret_value_new(qUtf8Printable(secret), -1, "text/plain"));
  GErrorSlot error;
  if (const Item item = KLV_TRY(findItem(account))) {
    secret_item_set_secret_sync(item.get(), value.get(), nullptr, error);
  } else {
    const Collection collection = KLV_TRY(openCollection());
    const Item created(secret_item_create_sync(collection.get(), &schema, attributesOf(account).get(),
                                               qUtf8Printable("Kalvoren: " + account), value.get(),
                                               SECRET_ITEM_CREATE_REPLACE, nullptr, error));
  }
  return error.result();
}

Result<> removeSecret(const QString& account) {
  GErrorSlot error;
  if (const Item item = KLV_TRY(findItem(account))) secret_item_delete_sync(item.get(), nullptr, error);
  return error.result();
}

Result<> checkOpen() {
  KLV_TRY(openCollection());
  return {};
}

/// Returns while the desktop's prompt is still open.
Result<> startPrompt() {
  const Service service = KLV_TRY(connectService());
  if (const Collection collection = KLV_TRY(defaultCollection(service))) {
    GList objects{.data = collection.get()};
    secret_service_unlock(service.get(), &objects, nullptr, nullptr, nullptr);
  } else {
    secret_collection_create(service.get(), "Default keyring", SECRET_COLLECTION_DEFAULT,
                             SECRET_COLLECTION_CREATE_NONE, nullptr, nullptr, nullptr);
  }
  return {};
}

}  // namespace

SecretServiceKeychain::SecretServiceKeychain() {
  recheck_.setInterval(2s);
  recheck_.callOnTimeout([this] {
    if (!checkOpen()) return;
    recheck_.stop();
    available = true;
  });
}

/// Only the timer turns `available` on, so that those who then read again never do so inside a call.
template <class T>
Result<T> SecretServiceKeychain::noted(Result<T> outcome) {
  if (!outcome && !recheck_.isActive() && !checkOpen()) {
    recheck_.start();
    available = false;
  }
  return outcome;
}

Result<std::optional<QString>> SecretServiceKeychain::get(const QString& account) {
  return noted(readSecret(account));
}

Result<> SecretServiceKeychain::set(const QString& account, const QString& secret) {
  return noted(writeSecret(account, secret));
}

Result<> SecretServiceKeychain::remove(const QString& account) { return noted(removeSecret(account)); }

Result<> SecretServiceKeychain::check() { return noted(checkOpen()); }

void SecretServiceKeychain::requestUnlock() {
  // With no service there is no prompt to show, and the recheck that `check` started goes on anyway.
  if (!check()) std::ignore = startPrompt();
}

}  // namespace klv::platform
