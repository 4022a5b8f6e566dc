/*
 * Merges the bypass rules and the addresses learned for direct apps into one list for the running
 * tunnel. A change to the direct apps is stored and then sent, and a tunnel that is off gets
 * nothing. The router exists only while a tunnel outside a preview is on and has a direct app;
 * what it finds comes back through learned(), which stores and sends again if an app gained an
 * address.
 */
#include "apps/desktop/model/tunnel/app_router.h"
#include "apps/desktop/model/tunnel/provider_messages.h"
#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/strings.h"

namespace klv::app {

QStringList TunnelController::bypassValues() const {
  QStringList values;
  for (const BypassRule& rule : bypass.value()) values << rule.value;
  // Filtered at each read too, since an address learned earlier can have become a DNS server with
  // a newer configuration.
  for (const DirectApp& app : directApps.value()) values << withoutDnsServers(app.ips);
  values.removeDuplicates();
  return values;
}

bool TunnelController::isDirect(const QString& app) const {
  return std::ranges::count(directApps.value(), app, &DirectApp::path) > 0;
}

void TunnelController::setDirect(const QString& app, const QString& name, bool on, const QStringList& seen) {
  if (on == isDirect(app)) return;
  std::vector<DirectApp> apps = directApps;
  if (on) {
    apps.emplace_back(app, name).learn(withoutDnsServers(seen));
  } else {
    std::erase_if(apps, [&](const DirectApp& direct) { return direct.path == app; });
  }
  setDirectApps(std::move(apps));
  updateRouter();
  auditLocation();
}

QString TunnelController::displayName(const DirectApp& app) const {
  return app.displayName(*desktop_.applications);
}

void TunnelController::bypassChanged() {
  reportUnsaved(settings_.store(bypass.value()));
  sendBypass();
  auditLocation();
}

void TunnelController::setDirectApps(std::vector<DirectApp> apps) {
  // A preview shows the changed list but neither stores nor sends it.
  directApps = std::move(apps);
  if (isPreview_) return;
  reportUnsaved(settings_.store(directApps.value()));
  sendBypass();
}

void TunnelController::learned(const QString& app, const QStringList& addresses) {
  std::vector<DirectApp> apps = directApps;
  const auto direct = std::ranges::find(apps, app, &DirectApp::path);
  // The iterator points into the local copy, so learn() changes that copy, and it is dropped
  // unless learn() returns true.
  if (direct != apps.end() && direct->learn(withoutDnsServers(addresses))) setDirectApps(std::move(apps));
}

/// Programs ask the DNS servers themselves. Were one learned, every program's queries would leave with it.
QStringList TunnelController::withoutDnsServers(QStringList addresses) const {
  QStringList servers = dnsServers(config_.textWithoutKeys().value_or(""));
  // The running tunnel may carry another configuration than the stored one, so the DNS servers of
  // both count.
  if (isOn() && profile_.value()) servers << dnsServers(qstr(profile_.value()->providerConfiguration.config));
  addresses.removeIf([&](const QString& address) { return servers.contains(address); });
  return addresses;
}

void TunnelController::sendBypass() {
  if (!isOn()) return;
  const QStringList values = bypassValues();
  changeLiveOrRestart(bypassMessage(values),
                      [values](platform::StartParameters& saved) { saved.bypass = stdStrings(values); });
}

void TunnelController::updateRouter() {
  QSet<QString> paths;
  for (const DirectApp& app : directApps.value()) paths << app.path;
  if (isPreview_ || !isOn() || paths.empty()) {
    router_.reset();
  } else if (!router_ || router_->paths() != paths) {
    router_ = std::make_unique<AppRouter>(desktop_, clock_, paths,
                                          std::bind_front(&TunnelController::learned, this));
  }
}

}  // namespace klv::app
