#include "apps/tunnel/packet_tunnel_provider.h"
#include "core/base/text.h"

namespace klv::tunnel {
namespace {

/// A burst of DNS answers leads to one change of the settings.
constexpr std::chrono::milliseconds coalescingWindow(150);

}  // namespace

void PacketTunnelProvider::setBypass(std::vector<std::string> rules) {
  const size_t count = rules.size();
  const bool domainsChanged = bypass_.setRules(std::move(rules));
  if (domainsChanged) {
    // The engine has the new list first, so that no report for the old one can carry the new number. One that
    // carries the old number by mistake is made up for by the lookup below.
    if (tunnel_) setCoreBypass(tunnel_);
    ++domainList_;
  }
  log.info("bypass rules: {}", count);
  scheduleSettingsUpdate();
  if (domainsChanged) resolveBypassDomains();
}

void PacketTunnelProvider::setCoreBypass(klv_tunnel* tunnel) {
  const std::string domains = fmt::to_string(fmt::join(bypass_.domains(), ","));
  klv_tunnel_set_bypass(tunnel, domains.c_str(), bypassLearnedCallback);
}

void PacketTunnelProvider::bypassLearnedCallback(void* context, const char* addresses) {
  if (!context || !addresses) return;
  auto& self = *static_cast<PacketTunnelProvider*>(context);
  const uint64_t domainList = self.domainList_;
  std::vector<std::string> learned;
  for (const std::string_view address : split(addresses, ',')) {
    if (!address.empty()) learned.emplace_back(address);
  }
  self.system_.queue().async([&self, domainList, learned] { self.learnBypass(domainList, learned); });
}

void PacketTunnelProvider::resolveBypassDomains() {
  auto domains = bypass_.domains();
  if (domains.empty()) return;
  system_.resolve(std::move(domains), [this, domainList = domainList_.load()](const auto& addresses) {
    learnBypass(domainList, addresses);
  });
}

void PacketTunnelProvider::learnBypass(uint64_t domainList, std::span<const std::string> addresses) {
  if (domainList == domainList_ && bypass_.learn(addresses)) scheduleSettingsUpdate();
}

void PacketTunnelProvider::scheduleSettingsUpdate() {
  if (std::exchange(bypassApplyPending_, true)) return;
  system_.queue().asyncAfter(coalescingWindow, [this] {
    bypassApplyPending_ = false;
    if (!setup_) return;
    if (const auto applied = applySettings(); !applied) log.error("bypass routes: {}", applied.error());
  });
}

}  // namespace klv::tunnel
