/*
 * Maps the core's JSON for a network's names onto records, where each readFrom names its keys and
 * the FieldReader descends into nested records, and derives a text for the access and the web port
 * from them.
 */
#include "apps/desktop/model/network/net_names.h"

#include "apps/desktop/model/network/field_reader.h"
#include "apps/desktop/support/localization.h"

namespace klv::app {

QString NetNames::Access::text() const {
  if (!people) return tr("Everyone in the network");
  QStringList known;
  for (const Person& person : *people) {
    if (person.name) known << *person.name;
  }
  // People without a name are skipped, so a list of none but them, or an empty one, still reads
  // "Chosen people".
  const QString listed = known.join(", ");
  return listed.isEmpty() ? tr("Chosen people") : listed;
}

std::optional<int> NetNames::Entry::webPort() const {
  const auto found = std::ranges::find(ports, 80, &Port::publicPort);
  return found != ports.end() ? std::optional(found->localPort) : std::nullopt;
}

void NetNames::Port::readFrom(FieldReader& read) { read("public", publicPort)("local", localPort); }

void NetNames::Person::readFrom(FieldReader& read) { read("id", id)("name", name); }

// The separate reader keeps a bad element from failing the whole entry, and the reset drops the
// people read before it. Only a missing key fails.
bool NetNames::Access::readFrom(const QJsonValue& value) {
  if (!FieldReader().read(value, people)) people.reset();
  return !value.isUndefined();
}

void NetNames::Entry::readFrom(FieldReader& read) {
  read("name", name)("target", target)("target_name", targetName)("target_is_me", targetIsMe);
  read("target_is_node", targetIsNode)("ip", ip)("ports", ports)("access", access);
  read("guests", guests)("visible", visible)("set", set);
}

void NetNames::Serve::readFrom(FieldReader& read) { read("name", name)("ports", ports)("allowed", allowed); }

void NetNames::readFrom(FieldReader& read) {
  read("names", names)("table", table)("serve", serve)("my_ipv4", myIPv4)("my_ipv6", myIPv6);
}

}  // namespace klv::app
