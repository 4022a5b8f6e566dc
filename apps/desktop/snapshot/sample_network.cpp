/*
 * Builds made-up networks as JSON in the shape of the core's replies, and has NetCore decode them
 * into the records that the pages read. Small helpers make the people, devices, server, invites
 * and names; ids, keys and owners are passed between them, so that the references hold. The names
 * are built on a finished summary and point at its devices and server. Example share links come
 * from the core itself.
 */
#include "apps/desktop/snapshot/sample_network.h"

#include <QJsonArray>
#include <QJsonObject>

#include "apps/desktop/model/network/net_core.h"

namespace klv::app::Snapshot {
namespace {

constexpr qint64 hour = 3600;
constexpr qint64 day = 24 * hour;

// In seconds, as are hour and day, so they can be added and subtracted directly.
qint64 now() { return QDateTime::currentSecsSinceEpoch(); }

// Two hex digits become an id of 64, or 32 bytes: "ab" gives "abab" and so on. Different digits
// keep people, invites and networks apart.
QString idOf(const QString& byte) { return byte.repeated(32); }

QJsonObject person(const char* id, const char* name, int devices, const char* role, bool me = false) {
  return {{"id", idOf(id)}, {"name", name}, {"devices", devices}, {"role", role}, {"me", me}};
}

/// The one that came through no server is this machine.
QJsonObject device(const QString& tag, const QString& name, const char* ip, const QJsonObject& owner,
                   const char* via, qint64 age) {
  // The tag is what sets one device's keys apart from another's, so no two devices may share it.
  // The name's hash fills the fourth group of the IPv6 address; its seed is fixed at 0 so that it
  // does not vary from run to run, and the remainder, at most fffe, fits in four digits.
  QJsonObject record{
      {"key", "c2FtcGxlZGV2aWN" + tag + QString(24, u'A')},
      {"name", name},
      {"ip", ip},
      {"ipv6", QString::asprintf("fdab:abab:abab:%04zx:1c2e:9b40:77d1:0e05", qHash(name, 0) % 65535)},
      {"wg", "d2lr" + tag + "c2FtcGxlIGtleSwgbmV2ZXIgdXNlZC4uA="},
      {"user_id", owner["id"]},
      {"user", owner["name"]},
      {"role", owner["role"]},
      {"added", now() - age},
      {"me", via == nullptr},
  };
  // The field is left out, not left empty, when there is no server to name.
  if (via) record["via"] = via;
  return record;
}

QJsonObject server(const SampleNetwork& sample) {
  const QString host = publicAddress;
  return {
      {"key", "c2FtcGxlIHNlcnZlciBrZXkg" + sample.idByte + "bm90IHJlYWwu"},
      {"name", sample.node.name},
      {"ip", sample.node.net + ".0.2"},
      {"endpoints", QJsonArray{host + ":51821", host + ":443"}},
      {"country", sample.node.country},
      {"time_zone", sample.node.timeZone},
      {"exit", true},
      {"pool", sample.node.net + ".4.0/22"},
  };
}

// One invite is unused, made a day ago to last seven days; the other is a guest's, with one of its
// three uses gone and limits on exits and reach. Both have time left, so both are active.
QJsonArray invites() {
  return {
      QJsonObject{{"id", idOf("aa")},
                  {"role", "member"},
                  {"expires", now() + 6 * day},
                  {"uses", 1},
                  {"used", 0},
                  {"revoked", false},
                  {"active", true},
                  {"node", "node1"},
                  {"user", "Friend"},
                  {"exits", QJsonArray()},
                  {"reach", QJsonArray()},
                  {"created", now() - day}},
      QJsonObject{{"id", idOf("bb")},
                  {"role", "guest"},
                  {"expires", now() + 29 * day},
                  {"uses", 3},
                  {"used", 1},
                  {"revoked", false},
                  {"active", true},
                  {"node", "node1"},
                  {"exits", QJsonArray{"node1"}},
                  {"reach", QJsonArray{"MacBook Pro"}},
                  {"created", now() - 2 * hour}},
  };
}

// Takes a device or a server alike, since both have a key, a name and an ip. What is set here
// replaces the same fields in rest.
template <class Target>
QJsonObject nameEntry(const char* name, const Target& target, QJsonObject rest) {
  rest["name"] = name;
  rest["target"] = target.key;
  rest["target_name"] = target.name;
  rest["ip"] = target.ip;
  rest["visible"] = true;
  return rest;
}

QJsonArray onePort(int publicPort, int localPort) {
  return {QJsonObject{{"public", publicPort}, {"local", localPort}}};
}

// The op is set here, so callers give only the server's details. Nothing is returned if the call
// fails or the reply has no link.
std::optional<QString> exampleShare(QJsonObject request) {
  request["op"] = "example_share";
  const auto reply = NetCore::call(request);
  return reply && reply->contains("link") ? std::optional(reply->value("link").toString()) : std::nullopt;
}

}  // namespace

// The order of the lists matters: the scenes take the first user as the owner and the second as
// the member, and previewNames takes the first user and the first server.
NetSummary previewNetwork(const SampleNetwork& sample) {
  // The device counts must match the records below: two devices belong to the owner, and one each
  // to the friend and the visitor.
  const QJsonObject owner = person("01", "Owner", 2, "member", true);
  const QJsonObject member = person("02", "Friend", 1, "member");
  const QJsonObject guest = person("03", "Visitor (guest)", 1, "guest");
  const QJsonObject summary{
      {"network_id", idOf(sample.idByte)},
      {"name", sample.name},
      {"subnet", sample.node.net + ".0.0/16"},
      {"last_change", now() - hour},
      {"i_am_admin", sample.admin},
      {"has_settings", true},
      {"full", true},
      {"nodes", QJsonArray{server(sample)}},
      {"users", QJsonArray{owner, member, guest}},
      {"devices", QJsonArray{device("mac", "MacBook Pro", "10.42.0.3", owner, nullptr, 3 * day),
                             device("iph", "Owner's phone", "10.42.4.1", owner, "node1", 2 * day),
                             device("fri", "Friend's MacBook Air", "10.42.4.2", member, "node1", day),
                             device("vis", "Visitor's phone", "10.42.4.3", guest, "node1", 2 * hour)}},
      {"admins",
       QJsonArray{QJsonObject{{"key", "c2FtcGxlIGFkbWluIGtleSwgb25seSB0byBzaG93Li4"}, {"me", sample.admin}}}},
      {"invites", invites()},
      {"settings", QJsonObject{{"dns", QJsonArray{"1.1.1.1"}},
                               {"transports", QJsonArray{"udp", "tls"}},
                               {"obfuscation", QJsonArray{"Jc = 5", "Jmin = 48", "Jmax = 640", "S1 = 71",
                                                          "S2 = 108", "H1 = 2049…", "H2 = 9811…"}}}},
  };
  // Throws if the sample does not decode, so a field that no longer fits the record ends the run
  // here.
  return NetCore::decode<NetSummary>(summary).value();
}

NetNames previewNames(const NetSummary& summary) {
  // The summary must hold this machine and at least one other device, as both results are
  // dereferenced at once. In the sample they are "MacBook Pro" and "Owner's phone".
  const NetSummary::Device mine = *summary.myDevice();
  const NetSummary::Device other = *std::ranges::find(summary.devices, false, &NetSummary::Device::me);
  const QJsonObject owner{{"id", summary.users.front().id}, {"name", summary.users.front().name}};
  // The entries differ in target and access: one on this machine for everyone but guests, one on
  // another device for the owner alone, and one on the server, without ports and open to guests.
  // Access is either the word "everyone" or a list of people.
  const QJsonArray entries{
      nameEntry(
          "dev-app", mine,
          {{"target_is_me", true}, {"ports", onePort(80, 8000)}, {"access", "everyone"}, {"guests", false}}),
      nameEntry("db", other,
                {{"target_is_me", false},
                 {"ports", onePort(5432, 5432)},
                 {"access", QJsonArray{owner}},
                 {"guests", false}}),
      nameEntry("gw", summary.nodes.front(),
                {{"target_is_me", false},
                 {"target_is_node", true},
                 {"ports", QJsonArray()},
                 {"access", "everyone"},
                 {"guests", true}}),
  };
  const QJsonObject names{{"names", entries},
                          {"table", ""},
                          {"serve", QJsonArray()},
                          {"my_ipv4", mine.ip},
                          {"my_ipv6", QJsonValue()}};
  return NetCore::decode<NetNames>(names).value();
}

// Lasts a week from now, like the friend's invite in the list, which was made a day ago and has
// six days left.
InviteResult sampleInvite() {
  return {.link = "klv://join/" + QString("c2FtcGxlLWludml0ZS10b2tl").repeated(3),
          .role = "member",
          .expires = QDateTime::currentDateTime().addSecs(7 * day),
          .node = "node1",
          .delivered = true};
}

// The two literals join into one phrase of 24 words; the space that ends the first keeps "arctic"
// and "basket" apart.
Recovery sampleRecovery() {
  return {.phrase =
              "harbor maple orbit velvet canyon ladder pencil meadow signal timber walnut arctic "
              "basket copper dolphin engine forest garlic helmet island jungle kitten lemon marble",
          .qr = "klvroot1:sample"};
}

// Takes id and name from the caller's summary; the four devices and one node are the counts in
// previewNetwork.
ServedNetwork ownServedNetwork(const NetSummary& own) {
  return {.networkID = own.networkID, .name = own.name, .devices = 4, .nodes = 1, .since = now() - 3 * day};
}

// Its id must differ from those of the sample networks, "ab" and "cd", or it would pass for one of
// them.
ServedNetwork sampleServedNetwork() {
  return {.networkID = idOf("ef"), .name = "Alex's team", .devices = 3, .nodes = 2, .since = now() - day};
}

// The key binds the result to its server. If the core makes no link, a short fixed text takes its
// place and the picture is still drawn.
ShareResult sampleShare(const NetSummary::Node& server) {
  return {.node = server.key,
          .link = exampleShare({{"name", server.name}}).value_or("klv://share/…"),
          .expires = QDateTime::currentDateTime().addSecs(7 * day)};
}

// Describes a server that neither sample network has, as befits a code that came from somebody
// else.
std::optional<QString> sampleShareCode() {
  return exampleShare({{"name", "alex-de"}, {"country", "DE"}, {"time_zone", "Europe/Berlin"}});
}

}  // namespace klv::app::Snapshot
