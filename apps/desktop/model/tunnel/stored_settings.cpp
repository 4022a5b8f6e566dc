/*
 * Translates the tunnel's settings between their types and the JSON values in the preferences.
 * Reading reports no errors: what does not decode becomes `udp`, `whileConnected`, an empty list
 * or an empty string. Both lists go through the same pair of templates, which call a converter for
 * one item, so the two directions of a converter must agree on names and types. `migratePresets`
 * is the one method that reads, changes and writes back.
 */
#include "apps/desktop/model/tunnel/stored_settings.h"

#include <QJsonArray>

#include "platform/desktop/preferences.h"

namespace klv::app {
namespace {

constexpr const char* transportKey = "transport";
constexpr const char* killSwitchKey = "killSwitch";
constexpr const char* bypassKey = "bypass";
constexpr const char* directAppsKey = "directApps";
constexpr const char* namesKey = "names.table";

QJsonObject toJson(const BypassRule& rule) {
  QJsonObject json{{"id", rule.id.toString(QUuid::WithoutBraces).toUpper()}, {"value", rule.value}};
  // Left out when unset, which `ruleFrom` reads back as no preset.
  if (rule.preset) json["preset"] = *rule.preset;
  return json;
}

QJsonObject toJson(const DirectApp& app) {
  return {{"path", app.path}, {"name", app.name}, {"ips", QJsonArray::fromStringList(app.ips)}};
}

std::optional<BypassRule> ruleFrom(const QJsonValue& json) {
  BypassRule rule{QUuid::fromString(json["id"].toString()), json["value"].toString()};
  // A missing or malformed id parses to the null UUID, so this also turns away an element that is
  // not an object.
  if (rule.id.isNull() || !json["value"].isString()) return std::nullopt;
  if (json["preset"].isString()) rule.preset = json["preset"].toString();
  return rule;
}

std::optional<DirectApp> appFrom(const QJsonValue& json) {
  if (!json["path"].isString() || !json["name"].isString() || !json["ips"].isArray()) return std::nullopt;
  return DirectApp{json["path"].toString(), json["name"].toString(), json["ips"].toVariant().toStringList()};
}

template <class T>
QJsonArray toJson(const std::vector<T>& items) {
  QJsonArray json;
  for (const T& item : items) json.append(toJson(item));
  return json;
}

// All or nothing: if the second of three elements does not decode, the result is empty, not the
// other two. A value that is not an array gives an empty list as well.
template <class T>
std::vector<T> listFrom(const QJsonValue& json, std::optional<T> (*itemFrom)(const QJsonValue&)) {
  std::vector<T> items;
  for (const QJsonValue element : json.toArray()) {
    auto item = itemFrom(element);
    if (!item) return {};
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace

TransportKind StoredSettings::transport() const {
  // A number that belongs to no transport, such as 7, gives nothing in `transportFrom` and so ends
  // as `udp`.
  return transportFrom(preferences_.value(transportKey).toInt()).value_or(TransportKind::udp);
}

KillSwitch StoredSettings::killSwitch() const {
  return killSwitchFrom(preferences_.value(killSwitchKey).toString()).value_or(KillSwitch::whileConnected);
}

std::vector<BypassRule> StoredSettings::bypass() const {
  return listFrom(preferences_.value(bypassKey), ruleFrom);
}

std::vector<DirectApp> StoredSettings::directApps() const {
  return listFrom(preferences_.value(directAppsKey), appFrom);
}

QString StoredSettings::namesTable() const { return preferences_.value(namesKey).toString(); }

Result<> StoredSettings::store(TransportKind transport) const {
  return preferences_.set(transportKey, rawValue(transport));
}

Result<> StoredSettings::store(KillSwitch killSwitch) const {
  return preferences_.set(killSwitchKey, rawValue(killSwitch));
}

Result<> StoredSettings::store(const std::vector<BypassRule>& rules) const {
  return preferences_.set(bypassKey, toJson(rules));
}

Result<> StoredSettings::store(const std::vector<DirectApp>& apps) const {
  return preferences_.set(directAppsKey, toJson(apps));
}

Result<> StoredSettings::storeNamesTable(const QString& table) const {
  return preferences_.set(namesKey, table);
}

// Can run at every start: once no rule has a preset, it returns before writing. Of three rules,
// two of them presets, one stays and the mail application joins the direct apps.
Result<> StoredSettings::migratePresets() const {
  auto rules = bypass();
  if (std::erase_if(rules, [](const BypassRule& rule) { return rule.preset.has_value(); }) == 0) return {};

  const DirectApp mail{"/System/Applications/Mail.app", "Mail"};
  auto apps = directApps();
  // Compared by path alone, so an entry that the user already has is neither doubled nor renamed.
  if (std::ranges::count(apps, mail.path, &DirectApp::path) == 0) apps.push_back(mail);
  // Both lists go in one call, as the rules removed and the application that replaces them belong
  // together.
  return preferences_.set({{bypassKey, toJson(rules)}, {directAppsKey, toJson(apps)}});
}

}  // namespace klv::app
