/*
 * Holds one store for each network file that could be read, and an extra empty store from which
 * the next network is made. The constructor migrates, lists the files and starts the timers; once
 * the keychain opens, the listed stores are refreshed and the skipped files tried again. Stores
 * point back through hub_, which is set when the hub takes one in and cleared when it lets go. The
 * list is always changed in a copy and assigned whole, so bindings see one finished change.
 */
#include "apps/desktop/model/network/network_hub.h"

#include <QCollator>

#include "apps/desktop/model/install/ssh_session.h"
#include "platform/desktop/keychain.h"

namespace klv::app {
namespace {

using Store = NetworkHub::Store;

constexpr auto firstSyncDelay = 3s;
constexpr auto syncInterval = 300s;

// The test may be a lambda or a member function of NetworkStore, since find_if calls it through
// std::invoke, which looks through the shared pointer.
Store firstOf(const std::vector<Store>& stores, auto matches) {
  const auto found = std::ranges::find_if(stores, matches);
  return found != stores.end() ? *found : nullptr;
}

QString nameOf(const Store& store) { return store->hasNetwork() ? store->summary.value()->name : QString(); }

}  // namespace

// The order matters: the migration runs before loadFiles so that the migrated file is listed, and
// startAdding runs before the keychain is watched because keychainOpened uses the adding store.
NetworkHub::NetworkHub(NetworkServices services) : services_(std::move(services)) {
  // What installations of a run that was killed left behind.
  SSHSession::removeLeftovers();
  const NetworksFolder folder(services_->desktop);
  folder.migrateSingleNetwork();
  startAdding();
  loadFiles();

  platform::Keychain& keychain = *services_->desktop.keychain;
  keychainWatch_ = keychain.available.addNotifier([this, &keychain] {
    if (keychain.available) keychainOpened();
  });
  // Unlocking is requested only if there are files that may need it.
  if (!keychain.available && !folder.files().empty()) keychain.requestUnlock();

  periodicSync_ = services_->clock.every(syncInterval, [this] { syncAll(); });
  if (firstOf(networks, &NetworkStore::hasNodes))
    firstSync_ = services_->clock.after(firstSyncDelay, [this] { syncAll(); });
}

// services_ stays empty here, so a preview must not reach the functions that open files, such as
// loadFiles, startAdding and makeRoomFor.
NetworkHub::NetworkHub(Preview preview)
    : networks(std::move(preview.networks)),
      adding(preview.adding ? preview.adding : NetworkStore::preview({})),
      selection(preview.selection) {}

NetworkHub::~NetworkHub() {
  // A store whose operation is still under way outlives the hub.
  adding.value()->hub_ = nullptr;
  for (const Store& store : networks.value()) store->hub_ = nullptr;
}

Store NetworkHub::store(const QString& networkID) const {
  return firstOf(networks, [&](const Store& store) { return store->networkID.value() == networkID; });
}

Store NetworkHub::active() const { return firstOf(networks, &NetworkStore::tunnelUsesNetwork); }

// A choice without an ID means the pages for adding. A chosen network that is no longer listed is
// passed over in favour of the one that drives the tunnel, then the first by name, then the adding
// store.
Store NetworkHub::selected() const {
  if (const auto& chosen = selection.value()) {
    if (!chosen->networkID) return adding;
    if (Store found = store(*chosen->networkID)) return found;
  }
  if (Store driving = active()) return driving;
  return networks.value().empty() ? adding.value() : networks.value().front();
}

std::vector<Store> NetworkHub::adminNetworks() const {
  std::vector<Store> administered = networks;
  std::erase_if(administered, [](const Store& store) { return !store->isAdmin(); });
  return administered;
}

void NetworkHub::select(const NetworkStore& store) {
  if (const auto& id = store.networkID.value()) selection = Selection::network(*id);
}

void NetworkHub::open(const QString& link) {
  if (!link.startsWith("klv://share/")) {
    pendingLink = link;
    showAdd();
    return;
  }
  // A share link needs an admin network: the one on show is kept if it qualifies, otherwise the
  // first by name is selected. With none, the selection stays, but the link is still kept.
  const std::vector<Store> administered = adminNetworks();
  if (!administered.empty()) select(selected()->isAdmin() ? *selected() : *administered.front());
  pendingShare = link;
}

Result<> NetworkHub::remove(NetworkStore& store) {
  if (store.tunnelUsesNetwork()) {
    return failure(
        tr("%@ carries this computer's internet. Use another network for the internet first, then remove "
           "this one.",
           store.hasNetwork() ? store.summary.value()->name : tr("This network")));
  }
  KLV_TRY(drop(store));
  selection = std::nullopt;
  return {};
}

QCoro::Task<> NetworkHub::syncAll() {
  // The list may change while a sync is awaited. The copy keeps the loop valid and the stores
  // alive, and the hub itself is not used after this line.
  const std::vector<Store> stores = networks;
  for (const Store& store : stores) co_await store->sync(/*quiet=*/true);
}

void NetworkHub::loadFiles() {
  for (const fs::path& file : NetworksFolder(services_->desktop).files()) {
    // Skipping files that have a store makes this function repeatable. A file whose store has no
    // network is not kept, so the next call tries it again.
    if (firstOf(networks, [&](const Store& store) { return store->file_ == file; })) continue;
    if (const Store store = NetworkStore::open(*services_, file); store->hasNetwork()) attach(store);
  }
}

void NetworkHub::keychainOpened() {
  // The network being added may have stopped at the locked keychain too.
  adding.value()->error = std::nullopt;
  for (const std::vector<Store> listed = networks; const Store& store : listed) {
    store->error = std::nullopt;
    store->refreshSummary();
    store->refreshTunnel();
  }
  loadFiles();
  // Nobody waits for this task; a QCoro task goes on after its handle is gone.
  syncAll();
}

// Does not look for duplicates, so callers must: loadFiles skips listed files, and didAdd accepts
// nothing but the adding store.
void NetworkHub::attach(const Store& store) {
  store->hub_ = this;
  QCollator collator;
  // The neutral locale's collation would put every capital first.
  const auto key = [](const Store& listed) { return nameOf(listed).toCaseFolded(); };
  std::vector<Store> sorted = networks;
  sorted.push_back(store);
  std::ranges::sort(sorted, std::ref(collator), key);
  networks = std::move(sorted);
}

void NetworkHub::startAdding() {
  const Store empty = NetworkStore::open(*services_, std::nullopt);
  empty->hub_ = this;
  adding = empty;
}

void NetworkHub::didAdd(const Store& store) {
  if (store != adding.value()) return;
  // Listing comes before selecting, as selected() looks the ID up in networks and would otherwise
  // fall back to another store.
  attach(store);
  select(*store);
  startAdding();
}

Result<> NetworkHub::makeRoomFor(const QString& networkID) {
  // The shared pointer keeps the store alive while drop takes it off the list.
  if (const Store present = store(networkID)) KLV_TRY(drop(*present));
  // A file that could not be read is not listed, but it may still be worth something.
  return NetworkStore::open(*services_, NetworksFolder(services_->desktop).fileOf(networkID))
      ->moveFileToRemoved();
}

Result<> NetworkHub::drop(NetworkStore& store) {
  // The file goes first: if it cannot be moved, the network stays listed and nothing has changed.
  KLV_TRY(store.moveFileToRemoved());
  const std::optional<QString> id = store.networkID;
  std::vector<Store> kept = networks;
  std::erase_if(kept, [&](const Store& listed) {
    if (listed->networkID.value() != id) return false;
    listed->hub_ = nullptr;
    return true;
  });
  networks = std::move(kept);
  return {};
}

}  // namespace klv::app
