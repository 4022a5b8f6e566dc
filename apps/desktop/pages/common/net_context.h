#pragma once

#include "apps/desktop/model/network/network_hub.h"
#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/pages/common/environment.h"
#include "apps/desktop/pages/common/net_route.h"

namespace klv::app {

/// What a page of a network is given. A page never navigates by itself, and its host shows the store's
/// progress and failure.
struct NetContext : Environment {
  std::shared_ptr<NetworkStore> net;
  std::function<void(NetRoute)> push = [](const NetRoute&) {};
  /// Closes this page and no other, so it is safe to call after a long operation.
  Action pop;
  /// The page that `pop` returns to, if there is one.
  std::optional<NetRoute> opener;

  Action opening(NetRoute route) const {
    return [open = push, route] { open(route); };
  }

  /// For `enabled`: the store drops an operation while another one runs.
  Condition idle() const {
    return [store = net] { return !store->busy.value(); };
  }
};

}  // namespace klv::app
