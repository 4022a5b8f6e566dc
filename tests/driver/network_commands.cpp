/*
 * Turns requests into calls on the selected network and answers with JSON. Operations registered
 * through the local helper run in carryOut, which awaits the store's yes or no, then answers with
 * a snapshot from stateOf or with the error that the store recorded. Names are looked up by a
 * helper that gives a blank record for an unknown name instead of failing, so a mistyped name
 * reaches the store as a blank key. Requests outside that path, such as net.host_key and
 * net.served, answer with values of their own.
 */
#include "apps/desktop/model/install/ssh_installer.h"
#include "apps/desktop/model/network/network_hub.h"
#include "tests/driver/commands.h"

// These act on the selected network, and know its servers, devices and people by their names.

namespace klv::testing {
namespace {

using namespace app;
using Request = const QJsonValue&;

// Copies the record out, so that it outlives the temporary summary that callers search. Of
// duplicate names the first in the list is taken, and a missing name is read as an empty string.
template <class Record>
Record named(const std::vector<Record>& records, const QJsonValue& name) {
  const auto found = std::ranges::find(records, name.toString(), &Record::name);
  return found != records.end() ? *found : Record();
}

NetSummary summaryOf(const NetworkStore& net) { return net.summary.value().value_or(NetSummary()); }
NetSummary::Node nodeIn(const NetworkStore& net, Request r) { return named(summaryOf(net).nodes, r["node"]); }

// Keeps two cases apart: a request without a node gives nullopt, while an unknown node name gives
// the key of a blank record.
std::optional<QString> nodeKeyIn(const NetworkStore& net, Request r) {
  return r["node"].isString() ? std::optional(nodeIn(net, r).key) : std::nullopt;
}

std::optional<QString> optionalText(const QJsonValue& value) {
  return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// The user falls back to root and the port is fixed at 22. A key or password that is absent stays
// nullopt, which differs from one sent as an empty string.
SSHTarget targetOf(Request r) {
  return {r["host"].toString(), r["user"].toString("root"), 22, optionalText(r["key"]),
          optionalText(r["password"])};
}

// Apart from the list of networks, this describes the selected one. The summary is copied once, so
// that the fields taken from it agree, and a node without a time zone gives a null, so that
// zones[2] belongs to nodes[2].
QJsonObject stateOf(const NetworkHub& hub) {
  const NetworkStore& net = *hub.selected();
  const NetSummary summary = summaryOf(net);
  return {
      {"networks", jsonList(hub.networks.value(), [](const auto& store) { return summaryOf(*store).name; })},
      {"id", summary.networkID},
      {"subnet", summary.subnet},
      {"role", summary.myRole()},
      {"ip", jsonOrNull(net.myDevice(), &NetSummary::Device::ip)},
      {"nodes", jsonList(summary.nodes, &NetSummary::Node::name)},
      {"zones", jsonList(summary.nodes, [](const auto& node) { return jsonOrNull(node.timeZone); })},
      {"devices", jsonList(summary.devices, &NetSummary::Device::name)},
      {"people", jsonList(summary.users, &NetSummary::User::name)},
      {"names", jsonOrNull(net.names.value(), &NetNames::table)},
      {"error", jsonOrNull(net.error.value())},
      {"pending", net.pendingPush.value()},
      {"note", jsonOrNull(net.syncNote.value())},
      {"phrase", jsonOrNull(net.recovery.value(), &Recovery::phrase)},
      {"root_code", jsonOrNull(net.recovery.value(), &Recovery::qr)},
      {"link", jsonOrNull(net.lastInvite.value(), &InviteResult::link)},
      {"delivered", jsonOrNull(net.lastInvite.value(), &InviteResult::delivered)},
      {"admin_code", jsonOrNull(net.adminRequestCode.value())},
      {"share", jsonOrNull(net.lastShare.value(), &ShareResult::link)},
  };
}

/// Answers with the state after the operation, or with its failure.
template <class Operation>
QCoro::Task<Result<QJsonObject>> carryOut(NetworkHub& hub, Operation operation, QJsonValue request) {
  // Taken once, so that an error is read from the network that ran the operation even if the
  // selection has changed by then. On success stateOf asks the hub afresh and describes the
  // network selected at that point.
  const NetworkHub::Store net = hub.selected();
  if (co_await operation(*net, request)) co_return stateOf(hub);
  co_return failure(net->error.value().value_or(net->syncNote.value().value_or("")));
}

QCoro::Task<Result<QString>> scanHostKey(SSHTarget target) {
  co_return KLV_CO_TRY(co_await SSHInstaller::hostKey(target)).line;
}

QCoro::Task<Result<Served::List>> servedBy(NetworkStore& net, NetSummary::Node node) {
  co_await net.loadServed(node);
  // loadServed leaves its result in net.served under the node's key, so this has to come after the
  // await. An answer that is neither a list nor a failure is reported as not being the operator.
  const Served served = net.served.value()[node.key];
  if (const auto* list = std::get_if<Served::List>(&served.answer)) co_return auto(*list);
  const auto* failed = std::get_if<Served::Failed>(&served.answer);
  co_return failure(failed ? failed->text : "not the operator");
}

QCoro::Task<Result<QJsonArray>> servedNames(NetworkStore& net, NetSummary::Node node) {
  const Served::List list = KLV_CO_TRY(co_await servedBy(net, node));
  co_return jsonList(list, &ServedNetwork::name);
}

// The request can still be read after the await, since carryOut holds it in its own frame. A list
// that could not be loaded counts as empty: the network passed on is then a blank one, and the
// outcome rests with net.unshare.
QCoro::Task<bool> unshare(NetworkStore& net, Request r) {
  const auto list = co_await servedBy(net, nodeIn(net, r));
  co_return co_await net.unshare(nodeIn(net, r), named(list.value_or(Served::List()), r["network"]));
}

}  // namespace

void addNetworkCommands(Driver& driver, NetworkHub& hub) {
  using Net = NetworkStore&;
  // The operation is captured by copy because the handlers run after this function has returned.
  const auto operation = [&](const char* op, auto start) {
    driver.on(op, [&hub, start](Request r) { return carryOut(hub, start, r); });
  };

  driver.on("net.state", [&](Request) { return stateOf(hub); });
  driver.on("net.show_add", [&](Request) { hub.showAdd(); });
  driver.on("net.remove", [&](Request) { return hub.remove(*hub.selected()); });
  driver.on("net.host_key", [](Request r) { return scanHostKey(targetOf(r)); });
  driver.on("net.served",
            [&](Request r) { return servedNames(*hub.selected(), nodeIn(*hub.selected(), r)); });

  operation("net.create", [](Net net, Request r) {
    return net.create(r["name"].toString(), "Owner", r["device"].toString());
  });
  operation("net.join",
            [](Net net, Request r) { return net.join(r["link"].toString(), r["device"].toString()); });
  operation("net.sync", [](Net net, Request r) { return net.sync(r["quiet"].toBool()); });
  operation("net.use", [](Net net, Request r) { return net.useForTunnel(nodeKeyIn(net, r)); });
  operation("net.add_server", [](Net net, Request r) {
    return net.addServer(targetOf(r), {r["host_key"].toString()},
                         {.name = r["name"].toString(), .country = r["country"].toString()});
  });
  operation("net.invite", [](Net net, Request r) {
    return net.invite({.role = r["role"].toString("member"), .node = nodeKeyIn(net, r)});
  });
  operation("net.revoke",
            [](Net net, Request r) { return net.revokeDevice(named(summaryOf(net).devices, r["device"])); });
  operation("net.set_name", [](Net net, Request r) {
    return net.setName(r["name"].toString(), named(summaryOf(net).devices, r["device"]).key, {}, std::nullopt,
                       false);
  });
  operation("net.request_admin", [](Net net, Request) { return net.requestAdmin(); });
  operation("net.approve_admin",
            [](Net net, Request r) { return net.approveAdmin(r["code"].toString(), r["root"].toString()); });
  operation("net.share", [](Net net, Request r) { return net.shareServer(nodeIn(net, r)); });
  operation("net.adopt", [](Net net, Request r) { return net.adoptShared(r["link"].toString(), ""); });
  operation("net.unshare", unshare);
}

}  // namespace klv::testing
