#include "platform/linux/host/host.h"

#include <algorithm>
#include <span>

#include <sys/socket.h>

#include "platform/linux/host/conntrack.h"
#include "platform/linux/host/flow_owners.h"
#include "platform/linux/host/host_log.h"
#include "platform/linux/host/tunnel_sockets.h"

namespace klv::platform {
namespace {

constexpr size_t maxClients = 32;

template <class Answer>
Result<Bytes> encoded(const Result<Answer>& answer) {
  if (!answer) return fail(answer.error());
  if constexpr (std::is_void_v<Answer>) {
    return Bytes();
  } else {
    return encode(*answer);
  }
}

/// In parts that lie well within the bound of a frame.
void sendNewFlows(WatchedChannel& client, std::span<const NewFlow> flows) {
  constexpr size_t most = 8192;
  for (size_t at = 0; at < flows.size(); at += most) {
    const auto part = flows.subspan(at, std::min(most, flows.size() - at));
    client.send(HostMessage(NewFlows{{part.begin(), part.end()}}));
  }
}

}  // namespace

Host::Host(EventLoop& loop, const HostOptions& options, std::string version, UniqueFd listener,
           SystemNetwork network)
    : loop_(loop),
      owners_(options.owners),
      version_(std::move(version)),
      listener_(std::move(listener)),
      listening_(std::in_place, loop, listener_.get(), [this] { accept(); }),
      supervisor_(loop, std::move(network), options.stateFolder, [this] { stateChanged(); }) {
  supervisor_.resume();
}

void Host::shutDown(bool keepLock) {
  listening_.reset();
  supervisor_.stop(StopReason::hostEnded, keepLock);
  if (!supervisor_.device()) loop_.quit();
}

void Host::accept() {
  UniqueFd socket(::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!socket || clients_.size() == maxClients) return;
  const auto user = admits(socket.get());
  if (!user) {
    std::ignore = Channel(std::move(socket)).send(encode(HostMessage(NotApproved())));
    return;
  }
  const uint64_t id = nextClient_++;
  clientUsers_[id] = *user;
  const auto onFrame = [=, this](ByteView frame) { return dispatch(id, frame); };
  const auto onEnd = [=, this](const Error&) { forget(id); };
  WatchedChannel& client = clients_.try_emplace(id, loop_, std::move(socket), onFrame, onEnd).first->second;
  client.send(HostMessage(Welcome{version_, supervisor_.state()}));
}

std::optional<uid_t> Host::admits(int socket) const {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
  if (peer.uid != 0 && std::ranges::count(owners_, peer.uid) == 0) return std::nullopt;
  return peer.uid;
}

Result<> Host::dispatch(uint64_t client, ByteView frame) {
  Reader reader(frame);
  const Caller caller{client, reader.read<uint32_t>()};
  if (!reader.ok()) return reader.finish();

  // A newer app may ask what this host does not know, and keeps its connection.
  const auto body =
      with_context(decode<Request::Body>(reader.rest()), "The extension cannot read the request");
  if (!body) {
    reply(caller, fail(body.error()));
  } else if (!listening_) {
    reply(caller, fail("The extension is shutting down"));
  } else {
    std::visit([&](const auto& request) { handle(caller, request); }, *body);
  }
  return {};
}

void Host::stateChanged() {
  for (auto& [id, client] : clients_) client.send(HostMessage(supervisor_.state()));
  if (!listening_ && !supervisor_.device()) loop_.quit();
}

void Host::handle(Caller caller, const LoadProfile&) { reply(caller, encode(supervisor_.profile())); }

void Host::handle(Caller caller, const SaveProfile& request) {
  reply(caller, encoded(supervisor_.save(request.profile)));
}

void Host::handle(Caller caller, const StartTunnel&) { reply(caller, encoded(supervisor_.start())); }

void Host::handle(Caller caller, const StopTunnel&) {
  supervisor_.stop(StopReason::userInitiated);
  reply(caller, Bytes());
}

void Host::handle(Caller caller, const SendProviderMessage& request) {
  supervisor_.send(request, [=, this](const Result<std::string>& answer) { reply(caller, encoded(answer)); });
}

void Host::handle(Caller caller, const SuspendTunnel&) {
  supervisor_.stop(StopReason::userInitiated, /*keepLock=*/true);
  reply(caller, Bytes());
}

void Host::handle(Caller caller, const OpenEchoSocket& request) {
  passSocket(caller, [&](const TunDevice& device) { return relayEchoes(device, request.peer); });
}

void Host::handle(Caller caller, const OpenListener& request) {
  passSocket(caller, [&](const TunDevice& device) { return openListener(device, request.port); });
}

void Host::handle(Caller caller, const ListUdpFlows&) { reply(caller, encoded(listUdpFlows())); }

void Host::handle(Caller caller, const WatchNewFlows&) {
  if (!newFlows_) {
    // Heard before the listing, so that none falls between the two.
    Result<NewFlowEvents> events = NewFlowEvents::open();
    if (!events) return reply(caller, fail(events.error()));
    newFlows_.emplace(std::move(*events));
    watchingFlows_.emplace(loop_, newFlows_->fd(), [this] {
      std::vector<NewFlow> flows;
      // What was read before the kernel dropped some is still told.
      std::ignore = newFlows_->take(flows);
      tellOfNewFlows(flows);
    });
  }
  const Result<std::vector<NewFlow>> tracked = listNewFlows();
  if (!tracked) {
    forget(std::nullopt);
    return reply(caller, fail(tracked.error()));
  }
  flowWatchers_.insert(caller.client);
  reply(caller, Bytes());
  if (const auto client = clients_.find(caller.client); client != clients_.end()) {
    sendNewFlows(client->second,
                 flowsOf(clientUsers_.at(caller.client), *tracked).value_or(std::vector<NewFlow>()));
  }
}

void Host::tellOfNewFlows(std::span<const NewFlow> flows) {
  std::map<uid_t, std::vector<NewFlow>> byUser;
  for (const uint64_t watcher : flowWatchers_) {
    const uid_t user = clientUsers_.at(watcher);
    if (!byUser.contains(user)) byUser[user] = flowsOf(user, flows).value_or(std::vector<NewFlow>());
    sendNewFlows(clients_.at(watcher), byUser[user]);
  }
}

void Host::forget(std::optional<uint64_t> client) {
  if (client) {
    clients_.erase(*client);
    clientUsers_.erase(*client);
    flowWatchers_.erase(*client);
  }
  if (!flowWatchers_.empty()) return;
  watchingFlows_.reset();
  newFlows_.reset();
}

void Host::passSocket(Caller caller, const std::function<Result<UniqueFd>(const TunDevice&)>& open) {
  Result<UniqueFd> socket =
      supervisor_.device() ? open(*supervisor_.device()) : fail("The tunnel is not running");
  if (!socket) return reply(caller, fail(socket.error()));
  reply(caller, Bytes(), *std::move(socket));
}

Result<UniqueFd> Host::relayEchoes(const TunDevice& device, Ipv4 peer) {
  if (echoRelays_.size() == maxClients) return fail("Too many probes are under way");
  UniqueFd icmp = KLV_TRY(openEchoSocket(device, peer));
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return fail_errno();
  const auto [ours, apps] = ends;
  echoRelays_.try_emplace(ours, loop_, std::move(icmp), UniqueFd(ours),
                          [=, this] { echoRelays_.erase(ours); });
  return UniqueFd(apps);
}

void Host::reply(Caller caller, Result<Bytes> answer, UniqueFd descriptor) {
  const auto client = clients_.find(caller.client);
  if (client == clients_.end()) return;
  const Reply reply = answer ? Reply{.id = caller.request, .answer = *std::move(answer)}
                             : Reply{.id = caller.request, .error = answer.error().message};
  client->second.send(HostMessage(reply), std::move(descriptor));
}

}  // namespace klv::platform
