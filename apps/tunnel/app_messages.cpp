/*
 * Answers the JSON messages that the app sends to the running tunnel. `handleAppMessage` tries the
 * commands in turn, each only if its argument has the right type, and replies with an outcome or
 * with the tunnel's figures. What a command sets is kept in the provider, so it also holds for an
 * engine that starts later.
 */
#include <nlohmann/json.hpp>

#include "apps/tunnel/packet_tunnel_provider.h"
#include "apps/tunnel/transport.h"

namespace klv::tunnel {
namespace {

using nlohmann::json;

/// Null for a key that is missing, or in anything but an object.
const json& member(const json& object, const char* key) {
  // Static, because the caller gets a reference that must outlive this call.
  static const json missing;
  const auto found = object.find(key);
  return found == object.end() ? missing : *found;
}

bool isListOfTexts(const json& value) {
  return value.is_array() && std::ranges::all_of(value, &json::is_string);
}

std::string resultReply(const Result<>& result) {
  json reply{{"ok", result.has_value()}};
  if (!result) reply["error"] = result.error().message;
  // An error message may hold bytes that are not UTF-8, on which a strict dump would throw; they
  // are replaced instead.
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

void PacketTunnelProvider::handleAppMessage(std::string_view message, const ReplyHandler& reply) {
  const auto done = [&](const Result<>& result) { reply(resultReply(result)); };
  // Without exceptions, broken JSON gives a discarded value, in which `member` finds nothing, so
  // the message ends at the status reply.
  const json request = json::parse(message, nullptr, false);
  const json& command = member(request, "cmd");

  if (const json& value = member(request, "value"); command == "transport" && value.is_number_integer()) {
    const auto transport = transportOf(value.get<int64_t>());
    return done(transport ? switchTransport(*transport) : fail(transport.error()));
  }
  if (const json& table = member(request, "table"); command == "names" && table.is_string()) {
    setNames(table.get<std::string>());
    return done({});
  }
  if (const json& rules = member(request, "rules"); command == "bypass" && isListOfTexts(rules)) {
    setBypass(rules.get<std::vector<std::string>>());
    return done({});
  }
  if (const json& config = member(request, "config"); command == "config" && config.is_string()) {
    const json& asked = member(request, "transport");
    // A request that names no transport, or not as an integer, keeps the current one.
    const auto transport = transportOf(asked.is_number_integer() ? asked.get<int64_t>() : transport_);
    return transport ? reloadConfig(config.get<std::string>(), *transport, done)
                     : done(fail(transport.error()));
  }
  // Also the answer to an unknown command, or to a known one whose argument is missing or of the
  // wrong type.
  reply(status());
}

void PacketTunnelProvider::setNames(std::string table) {
  namesTable_ = std::move(table);
  if (tunnel_) klv_tunnel_set_names(tunnel_, namesTable_.c_str());
}

std::string PacketTunnelProvider::status() const {
  klv_stats stats{.handshake_ms = -1};
  if (!tunnel_ || !klv_tunnel_stats(tunnel_, &stats)) return "{}";
  return json{{"handshake_ms", stats.handshake_ms},
              {"rx", stats.rx_bytes},
              {"tx", stats.tx_bytes},
              {"transport", transport_},
              {"live_switch", true},
              {"live_config", true}}
      .dump();
}

}  // namespace klv::tunnel
