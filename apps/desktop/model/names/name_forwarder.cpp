#include "apps/desktop/model/names/name_forwarder.h"

#include <QSet>

#include "apps/desktop/model/names/local_sockets.h"
#include "apps/desktop/model/names/relay_server.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/background.h"
#include "apps/desktop/support/localization.h"
#include "apps/desktop/support/outside_sentences.h"
#include "platform/desktop/tunnel_sockets.h"

namespace klv::app {
namespace {

using Status = NameForwarder::Status;

Status probed(const std::vector<NetNames::Port>& ports) {
  for (const NetNames::Port& port : ports) {
    if (!isListening(port.localPort, 2s)) return {.kind = Status::appDown, .port = port.localPort};
  }
  return {.kind = Status::serving};
}

}  // namespace

/// Serving on one tunnel device at one address. Its sockets are of no use on the next.
struct NameForwarder::Session {
  struct Port {
    bool opening = false;
    bool listening = false;
    /// Of the last attempt, until another one succeeds.
    std::optional<QString> failure;
  };

  Result<> adopt(uint16_t port, Result<UniqueFd> opened) {
    UniqueFd listener = KLV_TRY(std::move(opened));
    // The tunnel may have moved on to another network meanwhile.
    if (qstr(KLV_TRY(boundAddress(listener)).to_string()) != address) {
      return fail(std::make_error_code(std::errc::address_not_available));
    }
    if (!server) {
      server = KLV_TRY(RelayServer::start());
      server->setRoutes(routes);
    }
    return server->adopt(port, std::move(listener));
  }

  void setRoutes(RouteTable table) {
    routes = std::move(table);
    std::erase_if(ports,
                  [&](const auto& port) { return !routes.contains(port.first) && !port.second.opening; });
    if (server) server->setRoutes(routes);
  }

  QString address;
  Timer timer;
  RouteTable routes;
  std::map<uint16_t, Port> ports;
  std::unique_ptr<RelayServer> server;

  /// By name.
  QMap<QString, Status> apps;
  QSet<QString> probing;
  Lifetime lifetime;
};

Status Status::waitingForTunnel() {
  return {.kind = inactive, .reason = tr("Starts when Kalvoren is on and uses this network")};
}

QString Status::text() const {
  switch (kind) {
    case appDown: return tr("App not running on localhost:%@", port);
    case inactive: return reason;
    case serving: return tr("Serving");
  }
  std::unreachable();
}

NameForwarder::NameForwarder(const platform::Desktop& desktop, Clock& clock, TunnelController& tunnel)
    : desktop_(desktop), clock_(clock), tunnel_(tunnel) {
  observers_.push_back(tunnel.status.addNotifier([this] { rebuild(); }));
  observers_.push_back(tunnel.summary.addNotifier([this] { rebuild(); }));
}

NameForwarder::~NameForwarder() = default;

void NameForwarder::update(const std::vector<NetNames::Serve>& serve,
                           const std::optional<QString>& meshIPv4) {
  if (serve == serve_ && meshIPv4 == mesh_) return;
  serve_ = serve;
  mesh_ = meshIPv4;
  rebuild();
}

bool NameForwarder::isReachable() const {
  const bool up = tunnel_.isConnected() || tunnel_.status == TunnelStatus::reasserting;
  return up && tunnel_.summary.value() && tunnel_.summary.value()->address == mesh_;
}

void NameForwarder::rebuild() {
  if (serve_.empty() || !isReachable()) {
    session_.reset();
    return publish();
  }
  if (!session_ || session_->address != mesh_) {
    session_ = std::make_unique<Session>(*mesh_, clock_.every(checkInterval, [this] { tick(); }));
  }
  session_->setRoutes(routesOf(serve_));
  tick();
}

void NameForwarder::tick() {
  for (const auto& [port, routes] : session_->routes) listenOn(port);
  for (const NetNames::Serve& name : serve_) probe(name);
  publish();
}

QCoro::Task<> NameForwarder::listenOn(uint16_t port) {
  Session::Port& state = session_->ports[port];
  if (state.listening || std::exchange(state.opening, true)) co_return;
  const auto alive = session_->lifetime.watch();
  auto opened =
      co_await inBackground([sockets = desktop_.tunnelSockets, port] { return sockets->listen(port); });
  if (!alive) co_return;

  if (!session_->routes.contains(port)) {
    session_->ports.erase(port);
  } else if (const Result<> adopted = session_->adopt(port, std::move(opened))) {
    state = {.listening = true};
  } else {
    state = {.failure = tr("Couldn't listen on port %@: %@", port, ownWords(adopted.error()))};
  }
  publish();
}

QCoro::Task<> NameForwarder::probe(NetNames::Serve name) {
  if (session_->probing.contains(name.name)) co_return;
  session_->probing << name.name;
  const auto alive = session_->lifetime.watch();
  const Status app = co_await inBackground([ports = name.ports] { return probed(ports); });
  if (!alive) co_return;

  session_->probing.remove(name.name);
  const auto current = std::ranges::find(serve_, name.name, &NetNames::Serve::name);
  if (current == serve_.end()) co_return;
  if (current->ports != name.ports) co_return co_await probe(*current);
  session_->apps[name.name] = app;
  publish();
}

std::optional<Status> NameForwarder::statusOf(const NetNames::Serve& name) const {
  if (!session_) return Status::waitingForTunnel();
  bool listening = true;
  for (const NetNames::Port& port : name.ports) {
    const Session::Port& state = session_->ports.at(port.publicPort);
    if (state.failure) return Status{.kind = Status::inactive, .reason = *state.failure};
    listening = listening && state.listening;
  }
  if (!listening || !session_->apps.contains(name.name)) return std::nullopt;
  return session_->apps.value(name.name);
}

void NameForwarder::publish() {
  QMap<QString, Status> all;
  for (const NetNames::Serve& name : serve_) {
    if (const auto known = statusOf(name)) all[name.name] = *known;
  }
  status = all;
}

}  // namespace klv::app
