#pragma once

#include "platform/linux/network/firewall.h"
#include "platform/linux/network/kernel_settings.h"
#include "platform/linux/network/resolv_conf.h"
#include "platform/linux/network/routing.h"

namespace klv::platform {

/// All that a tunnel changes on this machine: its interface's addresses, the routes, DNS, the lock and a few
/// settings of the kernel.
class SystemNetwork {
 public:
  /// Takes over a lock that an earlier run left behind; `takeDown` removes the rest.
  static Result<SystemNetwork> open(const fs::path& stateFolder);

  bool isLocked() const { return firewall_.locked; }
  Result<> lock(bool excludeLocalNetworks);
  Result<> unlock();

  /// Names the interface that `apply` sets up, until `takeDown`.
  Result<> attach(std::string name, uint32_t index);
  /// Under the lock, only the local networks are excluded from the tunnel.
  Result<> apply(const NetworkSettings& settings);
  /// Follows a change of the local networks, and puts back what other programs have undone.
  Result<> refresh();
  /// Leaves the lock as it is.
  Result<> takeDown();

  /// The name servers of the network that the machine is on, for what must be looked up before a tunnel
  /// works.
  std::vector<std::string> uplinkNameServers() const;

 private:
  SystemNetwork(Routing routing, ResolvConf resolvConf, KernelSettings kernel)
      : routing_(std::move(routing)), resolvConf_(std::move(resolvConf)), kernel_(std::move(kernel)) {}

  Result<> setFirewall(Firewall wanted);
  std::set<Route> routesFor(const NetworkSettings& settings, bool carriesIpv6) const;
  Result<> setDns(const std::vector<std::string>& servers, const std::vector<Prefix>& addresses);

  Routing routing_;
  ResolvConf resolvConf_;
  KernelSettings kernel_;
  Firewall firewall_;
  uint32_t link_ = 0;
  std::optional<NetworkSettings> settings_;
  /// Remembered past `takeDown`: the lock must not take the network behind the tunnel for a local one.
  std::optional<Ipv4> address_;
};

}  // namespace klv::platform
