#include "apps/desktop/model/network/store_records.h"

#include "apps/desktop/model/network/field_reader.h"
#include "apps/desktop/model/tunnel/config_summary.h"

namespace klv::app {

void ServedNetwork::readFrom(FieldReader& read) {
  read("network_id", networkID)("name", name)("devices", devices)("nodes", nodes)("since", since);
}

QString ShareInfo::flag() const { return countryFlag(country); }

QString ShareInfo::operatorShort() const {
  QString code = operatorCode.section(':', -1, -1, QString::SectionSkipEmpty).toUpper();
  code = code.removeIf([](QChar character) { return !character.isLetterOrNumber(); }).left(8);
  return code.size() == 8 ? code.insert(4, '-') : code;
}

void ShareInfo::readFrom(FieldReader& read) {
  read("node_key", nodeKey)("name", name)("country", country)("time_zone", timeZone)("endpoints", endpoints);
  read("exit", exit)("expires", expires)("uses", uses)("operator", operatorCode)("expired", expired);
}

}  // namespace klv::app
