/*
 * Keeps each network in a flat JSON file whose values are all texts, and looks after the folder of
 * these files. Files leave the folder by a move into "removed", not by deletion. The migration
 * copies the single file of the older layout, reads the result back to compare it, and only then
 * notes in the preferences that it is done.
 */
#include "apps/desktop/model/network/network_file.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include "apps/desktop/support/logger.h"
#include "apps/desktop/support/strings.h"
#include "platform/desktop/preferences.h"

namespace klv::app {
namespace {

// An error while looking counts as absent.
bool isThere(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

}  // namespace

std::optional<NetworkFile> NetworkFile::read(const fs::path& path) {
  const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(read_text(path).value_or("")));
  const QJsonObject fields = document.object();
  const auto isText = [](const QJsonValue& value) { return value.isString(); };
  // One wrong value refuses the whole file: {"pending_push":true} gives nothing, as true is no
  // text. An unreadable file arrives here as an empty text, which is no object.
  if (!document.isObject() || !std::all_of(fields.begin(), fields.end(), isText)) return std::nullopt;

  // Missing keys give the record's defaults: anything but "0" means confirmed, and only "1" means
  // pending.
  NetworkFile file{.kind = fields["kind"].toString("log"),
                   .recoveryConfirmed = fields["recovery_confirmed"] != "0",
                   .pendingPush = fields["pending_push"] == "1"};
  if (fields.contains("copy")) file.copy = fields["copy"].toString();
  // An absent ID is written as "" and becomes absent again here. An absent copy comes back as an
  // empty text instead, which is why migrate compares copies with value_or("").
  if (const QString id = fields["network_id"].toString(); !id.isEmpty()) file.networkID = id;
  return file;
}

Result<> NetworkFile::write(const fs::path& path) const {
  const QJsonObject fields = {{"kind", kind},
                              {"copy", copy.value_or("")},
                              {"network_id", networkID.value_or("")},
                              {"recovery_confirmed", recoveryConfirmed ? "1" : "0"},
                              {"pending_push", pendingPush ? "1" : "0"}};
  return write_atomic(path, QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString());
}

Result<> NetworksFolder::prepare() const {
  if (desktop_.folders.data.empty()) return fail("there is no folder for the app's files");
  KLV_TRY(make_private_folder(desktop_.folders.data));
  KLV_TRY(make_private_folder(path()));
  if (access(path().c_str(), W_OK) != 0) return fail_errno();
  return {};
}

std::vector<fs::path> NetworksFolder::files() const {
  std::vector<fs::path> files;
  if (desktop_.folders.data.empty()) return files;
  for (const std::string& name : list_folder(path()).value_or(std::vector<std::string>())) {
    if (name.ends_with(".json")) files.push_back(path() / name);
  }
  return files;
}

fs::path NetworksFolder::fileOf(const QString& networkID) const {
  return path() / (networkID.toStdString() + ".json");
}

Result<> NetworksFolder::moveToRemoved(const fs::path& file, qint64 unixTime) const {
  if (!isThere(file)) return {};
  const fs::path removed = path() / "removed";
  KLV_TRY(make_private_folder(removed));

  // rename would silently replace an existing file, so the time is raised until the name is free:
  // if 1000 is taken, 1001 is tried.
  const auto target = [&] { return removed / fmt::format("{}-{}.json", file.stem(), unixTime); };
  while (isThere(target())) ++unixTime;
  if (rename(file.c_str(), target().c_str()) != 0) return fail_errno();
  return sync_folder(path());
}

void NetworksFolder::migrateSingleNetwork() const {
  constexpr const char* doneKey = "network.migratedV2";
  if (desktop_.folders.data.empty() || desktop_.preferences->value(doneKey).toBool()) return;

  Result<> outcome = migrate();
  // Set only after success, so a failed migration is tried again at the next start. As the old
  // file stays where it is, this flag also keeps a network that was removed later from coming
  // back.
  if (outcome) outcome = desktop_.preferences->set(doneKey, true);
  if (!outcome) Logger{"network"}.error("migration: " + qstr(outcome.error()));
}

Result<> NetworksFolder::migrate() const {
  const fs::path source = desktop_.folders.data / "network.json";
  auto old = NetworkFile::read(source);
  if (!old || !old->networkID) return {};

  if (const fs::path backup = fs::path(source) += ".backup"; !isThere(backup)) {
    // The old file stays as well, so this one may fail.
    std::ignore = write_atomic(backup, KLV_TRY(read_file(source)));
  }
  const fs::path destination = fileOf(*old->networkID);
  if (!isThere(destination)) {
    old->recoveryConfirmed = desktop_.preferences->value("network.recoveryConfirmed").toBool();
    old->pendingPush = desktop_.preferences->value("network.pendingPush").toBool();
    KLV_TRY(prepare());
    KLV_TRY(old->write(destination));
  }
  // This also checks a destination that was there before. If it holds something else, neither file
  // is changed and the migration counts as failed.
  const auto arrived = NetworkFile::read(destination);
  if (!arrived || arrived->networkID != old->networkID ||
      arrived->copy.value_or("") != old->copy.value_or(""))
    return fail("{} holds another copy of the network", destination);
  return {};
}

}  // namespace klv::app
