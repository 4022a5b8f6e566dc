#include "core/api/device_config.h"

#include "core/api/dns_servers.h"
#include "core/api/listing.h"
#include "core/api/network_copy.h"
#include "core/api/node_client.h"
#include "core/api/operations.h"
#include "core/base/text.h"
#include "core/config/tunnel_config.h"
#include "core/proto/endpoint.h"

namespace klv::api {
namespace {

using namespace netstate;
using klv::config::TunnelConfig;

Result<TunnelConfig::Interface> interface_of(const State& state, const WgPrivateKey& wg) {
  const auto device =
      std::ranges::find(state.devices, wg.public_key(), [](const auto& entry) { return entry.second.wg; });
  if (device == state.devices.end()) return fail("this device is not in the network");

  TunnelConfig::Interface interface{wg, device->second.address, state.subnet.prefix};
  for (const std::string& server : state.settings.dns) {
    if (!why_no_dns_server(server)) interface.dns.push_back(*Ipv4::parse(server));
  }
  if (const auto text = KLV_TRY(obfuscation_text(state)); !trim(text).empty())
    interface.obfuscation = KLV_TRY(with_context(obfs::Params::parse(text), "obfuscation params"));
  return interface;
}

Result<TunnelConfig::Peer> peer_of(const Node& node) {
  auto endpoint = proto::udp_endpoint(node.contact.endpoints);
  if (!endpoint) endpoint = proto::tls_endpoint(node.contact.endpoints);
  if (!endpoint) return fail("node has no endpoints");

  TunnelConfig::Peer peer{.name = node.name,
                          .country = node.contact.country.value_or(""),
                          .time_zone = node.contact.time_zone.value_or(""),
                          .public_key = node.wg,
                          .endpoint = *endpoint,
                          .node_address = node.address};
  if (const auto front = server_of(node.contact))
    peer.tls = {front->endpoint, proto::server_name(front->endpoint.host), front->pin};
  return peer;
}

}  // namespace

Result<std::string> device_config(const State& state, const WgPrivateKey& wg,
                                  const std::optional<PublicKey>& exit) {
  auto peer = KLV_TRY(peer_of(KLV_TRY(choose_exit(state, exit))->second));
  return TunnelConfig{KLV_TRY(interface_of(state, wg)), std::move(peer)}.to_text();
}

Result<std::string_view> obfuscation_text(const State& state) {
  const std::string_view text = text_of(state.settings.obfuscation);
  if (!is_utf8(text)) return fail("obfuscation params are not text");
  return text;
}

Result<Json> config(const Request& request) {
  const auto wg = KLV_TRY(request.key<WgPrivateKey>("wg_private"));
  const NetworkCopy copy = KLV_TRY(NetworkCopy::read(request));
  const auto exit = request.optional_key<PublicKey>("node").value_or(std::nullopt);
  Json reply{{"config", KLV_TRY(device_config(copy.state(), wg, exit))}};
  // A log may hold servers from before they were refused.
  Json left_out = Json::array();
  for (const std::string& server : copy.state().settings.dns) {
    if (why_no_dns_server(server)) left_out.push_back(server);
  }
  if (!left_out.empty()) reply["dns_left_out"] = std::move(left_out);
  return reply;
}

}  // namespace klv::api
