/*
 * Writes commands as compact JSON objects, in which "cmd" names the command, and reads the replies
 * leniently. A reply that is not valid JSON decodes to a null document, whose fields all read as
 * undefined and so give defaults instead of an exception.
 */
#include "apps/desktop/model/tunnel/provider_messages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace klv::app {
namespace {

std::string encode(const QJsonObject& message) {
  return QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
}

QJsonDocument decode(const std::string& reply) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(reply));
}

}  // namespace

std::string configMessage(const QString& config, TransportKind transport) {
  return encode({{"cmd", "config"}, {"config", config}, {"transport", rawValue(transport)}});
}

std::string transportMessage(TransportKind transport) {
  return encode({{"cmd", "transport"}, {"value", rawValue(transport)}});
}

std::string namesMessage(const QString& table) { return encode({{"cmd", "names"}, {"table", table}}); }

std::string bypassMessage(const QStringList& rules) {
  return encode({{"cmd", "bypass"}, {"rules", QJsonArray::fromStringList(rules)}});
}

CommandReply CommandReply::parse(const std::string& reply) {
  const QJsonDocument json = decode(reply);
  // A missing "ok", or one that is not a boolean, such as 1, reads as false.
  CommandReply parsed{.ok = json["ok"].toBool()};
  if (json["error"].isString()) parsed.error = json["error"].toString();
  return parsed;
}

std::optional<StatsReply> StatsReply::parse(const std::string& reply) {
  const QJsonDocument json = decode(reply);
  // Without this check a broken reply would look like a real one with both counters at zero.
  if (!json.isObject()) return std::nullopt;
  const auto counter = [&](const char* key) -> uint64_t {
    // Negative numbers are raised to 0 before they become unsigned; otherwise -1 would turn into
    // the largest 64-bit value.
    return std::max<qint64>(json[key].toInteger(), 0);
  };
  // A missing handshake reads as -1, the same as no handshake yet.
  return StatsReply{json["handshake_ms"].toInteger(-1), counter("rx"), counter("tx")};
}

}  // namespace klv::app
