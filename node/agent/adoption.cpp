/*
 * Lets an admin hand a network to this server by means of a stored share. `adopt` runs the steps
 * in order: the share and its secret are screened before the log is read, the log is then checked
 * against this node and the networks it serves, and only `take_up` changes the node. Each earlier
 * step ends in a refusal or lets the next one run, so a refused adoption leaves the share's uses
 * as they were.
 */
#include "node/agent/adoption.h"

#include "core/base/text.h"
#include "core/proto/changes.h"
#include "node/agent/logger.h"

namespace klv::agent {
namespace {

Result<> check_fits(const NodeCore& node, const netstate::Log& log) {
  if (node.nets.contains(log.network())) return fail("this server already serves that network");
  const auto state = log.state();
  if (!state) return fail("log has no genesis");

  const auto listed = state->nodes.find(node.identity.key.public_key());
  if (listed == state->nodes.end()) return fail("log does not add this server");
  const netstate::Node& record = listed->second;
  // The keys are compared only if the node has its WireGuard key at hand; without one, this test
  // is passed over.
  if (node.wg_key && record.wg != *node.wg_key)
    return fail("log adds this server with another WireGuard key");
  if (!record.pool) return fail("log gives this server no address pool");
  if (trim(text_of(state->settings.obfuscation)).empty()) return fail("settings missing");

  // A served network whose log is still empty has no state, and so no subnet to compare.
  for (const auto& [id, net] : node.nets) {
    const netstate::State* served = net.core.state();
    if (served && served->subnet.overlaps(state->subnet)) return fail("{}", subnet_clash);
  }
  return {};
}

}  // namespace

std::optional<Answer> screen_adoption(const NodeCore& node, std::string_view share_id,
                                      const proto::AdoptRequest& request, UnixTime now) {
  // The id is derived from the secret, so a request can name only the share whose secret it holds.
  // The lookup can then go by the id alone.
  if (proto::ShareId::of(request.secret).to_text() != share_id) return refusal(403, "wrong share secret");
  const auto share = node.shares.find(share_id);
  if (share == node.shares.end() || !share->second.is_open(now))
    return refusal(403, "share expired or used up");
  return std::nullopt;
}

std::optional<Answer> refuse_log(const NodeCore& node, const netstate::Log& log) {
  if (const auto fits = check_fits(node, log); !fits) return refusal(409, fits.error());
  return std::nullopt;
}

Answer take_up(NodeCore& node, std::string_view share_id, Core core, std::span<const Hash> uploaded_heads,
               UnixTime now) {
  // Read before the core is moved into the node.
  const NetworkId network = core.log().network();
  const auto added = core.log().missing(uploaded_heads);
  Effects effects = node.serve(std::move(core), {.since = now, .adopted = true});
  effects.shares_changed = true;
  const auto share = node.shares.find(share_id);
  // Relies on `screen_adoption` having found this share in the same node. A share with 1 use left
  // drops to 0 and is erased; one with 3 stays with 2.
  if (--share->second.uses == 0) node.shares.erase(share);

  logger.info("now serving a shared network", {{"network", network.to_hex()}});
  return {{.body = proto::encode_changes(added)}, std::move(effects)};
}

Answer adopt(NodeCore& node, std::string_view share_id, ByteView body, UnixTime now) {
  const auto request = proto::AdoptRequest::from_bytes(body);
  if (!request) return refusal(400, request.error());
  if (auto refused = screen_adoption(node, share_id, *request, now)) return *std::move(refused);

  auto log = netstate::Log::from_bytes(request->log);
  if (!log) return refusal(400, log.error().within("log"));
  if (auto refused = refuse_log(node, *log)) return *std::move(refused);
  // Taken before the core gets the log, because its constructor may append an update of the node's
  // own record. The answer then carries that update, which the admin lacks.
  const std::vector<Hash> uploaded_heads = log->heads();
  return take_up(node, share_id, Core(node.identity, *std::move(log)), uploaded_heads, now);
}

}  // namespace klv::agent
