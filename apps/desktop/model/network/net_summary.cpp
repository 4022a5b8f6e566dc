/*
 * Reads the core's JSON for one network into nested records and answers questions about them, such
 * as which device is this one. The lookups share firstWith and hand out copies, so a result
 * outlives the summary but does not follow it. Reading runs from the outer record inwards, and a
 * bad value under a named key makes the whole read fail.
 */
#include "apps/desktop/model/network/net_summary.h"

#include "apps/desktop/model/network/field_reader.h"
#include "apps/desktop/model/tunnel/config_summary.h"

namespace klv::app {
namespace {

// Takes the first match in list order. Value is deduced from the member and from the argument, so
// both must have exactly the same type: an optional member cannot be searched for with a plain
// QString.
template <class Record, class Value>
std::optional<Record> firstWith(const std::vector<Record>& records, Value Record::* member,
                                const Value& value) {
  const auto found = std::ranges::find(records, value, member);
  return found != records.end() ? std::optional(*found) : std::nullopt;
}

}  // namespace

QString NetSummary::Node::flag() const { return countryFlag(country); }

QString NetSummary::Node::host() const {
  const QString bare = endpoints.value(0).remove("tls://").remove("udp://");
  return bare.split(':', Qt::SkipEmptyParts).value(0, bare);
}

QString NetSummary::Device::wgShort() const { return wg ? wg->left(10) + "…" : "—"; }

std::vector<NetSummary::Device> NetSummary::devicesOf(const User& user) const {
  std::vector<Device> theirs = devices;
  // A device without a user ID differs from every user, so it is dropped too.
  std::erase_if(theirs, [&](const Device& device) { return device.userID != user.id; });
  return theirs;
}

std::optional<NetSummary::Device> NetSummary::myDevice() const {
  return firstWith(devices, &Device::me, true);
}
std::optional<NetSummary::User> NetSummary::myUser() const { return firstWith(users, &User::me, true); }

// Being an admin outranks the role of the device. If no device is marked as this one, the default
// Device has an empty role, which gives "Member".
QString NetSummary::myRole() const {
  if (iAmAdmin) return "Admin";
  return myDevice().value_or(Device()).role == "guest" ? "Guest" : "Member";
}

std::optional<NetSummary::Node> NetSummary::node(const QString& key) const {
  return firstWith(nodes, &Node::key, key);
}
std::optional<NetSummary::Device> NetSummary::device(const QString& key) const {
  return firstWith(devices, &Device::key, key);
}
std::optional<NetSummary::User> NetSummary::user(const QString& id) const {
  return firstWith(users, &User::id, id);
}
std::optional<NetSummary::Invite> NetSummary::invite(const QString& id) const {
  return firstWith(invites, &Invite::id, id);
}

void NetSummary::Node::readFrom(FieldReader& read) {
  read("key", key)("name", name)("ip", ip)("endpoints", endpoints);
  read("country", country)("time_zone", timeZone)("exit", exit)("pool", pool);
}

void NetSummary::Device::readFrom(FieldReader& read) {
  read("key", key)("name", name)("ip", ip)("ipv6", ipv6)("wg", wg)("user_id", userID)("user", user);
  read("role", role)("via", via)("added", added)("me", me);
}

void NetSummary::User::readFrom(FieldReader& read) {
  read("id", id)("name", name)("devices", devices)("role", role)("me", me);
}

void NetSummary::Admin::readFrom(FieldReader& read) { read("key", key)("me", me); }

void NetSummary::Settings::readFrom(FieldReader& read) {
  read("dns", dns)("transports", transports)("obfuscation", obfuscation);
}

void NetSummary::Invite::readFrom(FieldReader& read) {
  read("id", id)("role", role)("expires", expires)("uses", uses)("used", used)("revoked", revoked);
  read("active", active)("node", node)("user", user)("exits", exits)("reach", reach)("created", created);
}

// The lists must be there even when empty. If a node lacks its "ip", the bad key is "ip" and not
// "nodes", because the inner reader's key is taken over first.
void NetSummary::readFrom(FieldReader& read) {
  read("network_id", networkID)("name", name)("subnet", subnet)("last_change", lastChange);
  read("nodes", nodes)("devices", devices)("invites", invites)("users", users)("admins", admins);
  read("settings", settings)("i_am_admin", iAmAdmin)("has_settings", hasSettings)("full", full);
}

}  // namespace klv::app
