/*
 * Keeps one network's saved record, `stored_`, and what the pages show of it in step. A change
 * passes through `perform`, which admits one operation at a time, then `edit`, which has the core
 * build a new copy, then `saveAside`, which writes the record and rereads the summary and the
 * names. `writeFile` takes a record on only after the disk has it, so a failed write leaves the
 * old state standing. Names also go on to the tunnel and the name forwarder while the tunnel uses
 * this network.
 */
#include "apps/desktop/model/network/network_store.h"

#include "apps/desktop/model/network/network_hub.h"
#include "apps/desktop/model/tunnel/notifier.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/background.h"
#include "platform/desktop/keychain.h"

namespace klv::app {
namespace {

template <class Record>
Result<Record> decoded(const Result<QJsonObject>& reply) {
  // A failed reply leaves here with the core's own error, so `decode` only sees replies that
  // succeeded.
  return NetCore::decode<Record>(KLV_TRY(reply));
}

// Drops the error, for reads whose failure just means that there is nothing to show.
template <class T>
std::optional<T> unlessFailed(Result<T> result) {
  return result ? std::optional(std::move(*result)) : std::nullopt;
}

}  // namespace

std::shared_ptr<NetworkStore> NetworkStore::open(const NetworkServices& services,
                                                 std::optional<fs::path> file) {
  const std::shared_ptr<NetworkStore> store(new NetworkStore);
  store->services_.emplace(services);
  store->file_ = std::move(file);
  // A file that can't be read counts as an empty record. Without a copy in it, `refreshSummary`
  // returns at once and no summary is shown.
  if (store->file_) store->stored_ = NetworkFile::read(*store->file_).value_or(NetworkFile());
  store->publishFile();
  store->refreshSummary();
  return store;
}

std::shared_ptr<NetworkStore> NetworkStore::preview(Preview state) {
  // `services_` stays absent here, which is what makes `perform` refuse every operation and
  // `writeFile` leave the disk alone.
  const std::shared_ptr<NetworkStore> store(new NetworkStore);
  const QDateTime synced = QDateTime::currentDateTime().addSecs(-120);
  if (state.summary) {
    QMap<QString, QDateTime> reached;
    for (const NetSummary::Node& node : state.summary->nodes) reached[node.name] = synced;
    store->reached = reached;
    state.id = state.id.value_or(state.summary->networkID);
  }
  store->previewActive_ = state.active;
  store->networkID = state.id;
  store->summary = state.summary;
  store->names = state.names;
  store->pendingPush = state.pendingPush;
  store->lastSync = synced;
  store->recovery = state.recovery;
  store->recoveryConfirmed = state.confirmed;
  store->lastInvite = state.invite;
  store->lastShare = state.share;
  store->served = state.served;
  return store;
}

std::optional<NetSummary::Device> NetworkStore::myDevice() const {
  return hasNetwork() ? summary.value()->myDevice() : std::nullopt;
}

void NetworkStore::publishFile() {
  networkID = stored_.networkID;
  recoveryConfirmed = stored_.recoveryConfirmed;
  pendingPush = stored_.pendingPush;
}

Result<> NetworkStore::writeFile(const NetworkFile& next) {
  // An operation that was under way during the removal ends here instead of writing the file
  // again.
  if (removed_) return failure(tr("This network was removed from this computer."));
  // An unchanged record isn't written again. The first write has no `file_` yet and takes its path
  // from the network's id; the path is kept only once the write has succeeded, so a failed first
  // save still counts as none.
  if (services_ && next != stored_) {
    const NetworksFolder folder(desktop());
    const fs::path file = file_.value_or(folder.fileOf(next.networkID.value_or("")));
    Result<> written = folder.prepare();
    if (written) written = next.write(file);
    if (!written) return failure(tr("Couldn't save the network: %@", written.error()));
    file_ = file;
  }
  stored_ = next;
  publishFile();
  return {};
}

NetworkStore::Step NetworkStore::saveAside(const QJsonObject& reply, NetworkFile next) {
  // The first save hands the store to the hub, which sorts it by the name of its summary.
  if (!file_) co_return save(reply, std::move(next));
  // Checked before anything is written, so a malformed reply leaves the file and `stored_` as they
  // were.
  if (!reply["copy"].isString() || !reply["network_id"].isString()) co_return failure(tr("bad reply"));
  next.kind = reply["kind"].toString(next.kind);
  next.copy = reply["copy"].toString();
  next.networkID = reply["network_id"].toString();
  KLV_CO_TRY(writeFile(next));
  co_await refreshSummaryAside();
  co_return {};
}

Result<> NetworkStore::save(const QJsonObject& reply, NetworkFile next) {
  if (!reply["copy"].isString() || !reply["network_id"].isString()) return failure(tr("bad reply"));
  next.kind = reply["kind"].toString(next.kind);
  next.copy = reply["copy"].toString();
  next.networkID = reply["network_id"].toString();

  // Read before `writeFile`, which sets `file_` and would make each save look like a later one.
  const bool isFirstSave = !file_;
  KLV_TRY(writeFile(next));
  refreshSummary();
  if (isFirstSave && hub_) hub_->didAdd(shared_from_this());
  return {};
}

Result<> NetworkStore::moveFileToRemoved() {
  if (file_) {
    const auto moved =
        NetworksFolder(desktop()).moveToRemoved(*file_, services_->clock.date().toSecsSinceEpoch());
    if (!moved) return failure(tr("Couldn't remove the network: %@", moved.error()));
  }
  // Set only after the move has succeeded. If it fails, the store goes on working with its file in
  // place.
  removed_ = true;
  return {};
}

void NetworkStore::refreshSummary() {
  if (!stored_.copy) return;
  const std::optional<NetSummary> before = summary;
  if (const auto after = decoded<NetSummary>(ask({{"op", "summary"}}))) {
    summary = *after;
    // Joins are announced only against an earlier summary of the same network, so opening a store
    // doesn't report all of its devices as new.
    if (before && before->networkID == after->networkID) announceJoins(*before, *after);
  } else {
    error = tr("Can't read the network: %@", after.error());
    // Until the keychain opens, a full copy can at least be shown as a stranger would see it.
    if (!before && !checkKeychain()) {
      summary = unlessFailed(decoded<NetSummary>(
          services_->core({{"op", "summary"}, {"kind", stored_.kind}, {"copy", *stored_.copy}})));
    }
  }
  refreshNames();
}

QCoro::Task<> NetworkStore::refreshSummaryAside() {
  // Keeps the store alive across the wait, since the members are used again after it.
  const auto self = shared_from_this();
  // Both requests are built before the thread changes, because `base` reads `stored_` and the
  // keychain. The background work gets copies of them and of `core`, and doesn't touch the store.
  const Result<QJsonObject> summaryRequest = base({{"op", "summary"}}),
                            namesRequest = base({{"op", "names"}});
  if (!summaryRequest || !namesRequest) co_return refreshSummary();
  const std::optional<QString> copy = stored_.copy;
  auto [after, read] = co_await inBackground(
      [core = services_->core, summaryRequest = *summaryRequest, namesRequest = *namesRequest] {
        return std::pair(decoded<NetSummary>(core(summaryRequest)), decoded<NetNames>(core(namesRequest)));
      });
  // A newer copy was saved meanwhile, and its own reading follows.
  if (stored_.copy != copy) co_return;
  // Which goes the usual way, with its message and what can be shown while the keychain is locked.
  if (!after) co_return refreshSummary();
  const std::optional<NetSummary> before = summary;
  summary = *after;
  if (before && before->networkID == after->networkID) announceJoins(*before, *after);
  takeNames(unlessFailed(std::move(read)));
}

void NetworkStore::refreshNames() { takeNames(unlessFailed(decoded<NetNames>(ask({{"op", "names"}})))); }

void NetworkStore::takeNames(std::optional<NetNames> read) {
  // Assigned even when the read failed, so the pages don't keep names of an older copy. The tunnel
  // and the forwarder keep their last ones in that case.
  names = read;
  if (!read || !tunnelUsesNetwork()) return;
  services_->tunnel.setNames(read->table);
  if (services_->serveNames) services_->serveNames(read->serve, read->myIPv4);
}

void NetworkStore::announceJoins(const NetSummary& before, const NetSummary& after) const {
  QSet<QString> known;
  // Devices are told apart by key, so a renamed one isn't new. With keys a and b before and a, b
  // and c after, only "join-c" is posted.
  for (const NetSummary::Device& device : before.devices) known << device.key;
  for (const NetSummary::Device& device : after.devices) {
    if (device.me || known.contains(device.key)) continue;
    const auto owner = after.user(device.userID.value_or(""));
    Notifier(desktop()).post("join-" + device.key, tr("New device in %@", after.name),
                             owner ? owner->name + " · " + device.name : device.name);
  }
}

Result<QJsonObject> NetworkStore::ask(const QJsonObject& request) const {
  return services_->core(KLV_TRY(base(request)));
}

NetworkStore::Reply NetworkStore::askInBackground(QJsonObject request) const {
  request = KLV_CO_TRY(base(std::move(request)));
  co_return co_await NetCore::run(std::move(request), services_->core);
}

QCoro::Task<bool> NetworkStore::perform(QString label, std::function<Step()> body) {
  // `busy` is set before the first wait, so a second operation asked for meanwhile finds it and
  // gives false without running its body.
  if (!services_ || busy.value()) co_return false;
  const auto self = shared_from_this();
  busy = label;
  error = std::nullopt;
  // `body` lives in this coroutine's frame, which keeps the captures of its lambda alive until the
  // step has ended.
  const Result<> outcome = co_await body();
  if (!outcome) {
    error = qstr(outcome.error());
    // A locked keychain may be the cause, so the user is asked to unlock it. The operation isn't
    // repeated by itself.
    if (!desktop().keychain->available) desktop().keychain->requestUnlock();
  }
  busy = std::nullopt;
  co_return outcome.has_value();
}

NetworkStore::Reply NetworkStore::edit(QJsonObject request, bool markPending) {
  for (;;) {
    // The copy that `base` is about to put into the request. If it was A and a sync stores B
    // during the wait, the reply built on A is dropped and the same request runs again on B.
    const auto builtOn = stored_.copy;
    const QJsonObject reply = KLV_CO_TRY(co_await askInBackground(request));
    // A quiet sync has brought news meanwhile, which this reply would undo.
    if (stored_.copy != builtOn) continue;

    // Taken after the check with no wait between, so it holds the flags that a sync may have
    // changed.
    NetworkFile next = stored_;
    // Only ever raises the flag here: with `markPending` false, an earlier change that is still
    // unsent stays pending.
    next.pendingPush |= markPending;
    KLV_CO_TRY(co_await saveAside(reply, next));
    co_return reply;
  }
}

QCoro::Task<bool> NetworkStore::change(QString label, Signer signer, QJsonObject request) {
  // Awaited here rather than returned, because the lambda refers to `signer` and `request` in this
  // frame. `Signer::root` matches neither branch, as its request already carries the root. A
  // failed delivery only sets `syncNote`, and the change still succeeds.
  co_return co_await perform(std::move(label), [&] -> Step {
    if (signer == Signer::admin || (signer == Signer::adminOrDevice && isAdmin())) {
      request["admin_key"] = KLV_CO_TRY(adminKey(tr("Only an admin can do this.")));
    } else if (signer == Signer::adminOrDevice) {
      request["device_key"] = KLV_CO_TRY(secret(Secret::device)).value_or("");
    }
    KLV_CO_TRY(co_await edit(request));

    busy = tr("Sending to the network…");
    if (!co_await deliver()) syncNote = tr("Saved here; will sync when a node is reachable.");
    co_return {};
  });
}

}  // namespace klv::app
