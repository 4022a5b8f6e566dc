/*
 * Hosts the network pages in the panel and keeps the stack of open routes. The title, the back
 * button and the page shown are all derived from that stack and the network store, and pages
 * change it through the push and close functions they are given. Copies of the stack share one
 * route state, so the lambdas can each hold their own.
 */
#include "apps/desktop/pages/net_page.h"
#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {
namespace {

/// The pages that are open, with the one on show last.
struct RouteStack {
  NetworkHub::Store net;
  State<std::vector<NetRoute>> routes;
  // Called when a pop finds no route left to close.
  Action leave;

  /// None for the start page.
  std::optional<NetRoute> current() const {
    // A recovery key that must be shown wins over any open route, so pushing a page cannot get
    // past it.
    if (mustShowRecovery(*net)) return NetRoute::recovery;
    if (!routes().empty()) return routes().back();
    return net->hasNetwork() ? std::optional<NetRoute>(NetRoute::overview) : std::nullopt;
  }

  /// The page under the current one.
  std::optional<NetRoute> opener() const {
    // With people and then a user open, the opener is people. With people alone it is the
    // overview, which lies under the stack without being stored in it.
    if (routes().empty()) return std::nullopt;
    return routes().size() > 1 ? routes().end()[-2] : NetRoute::overview;
  }

  void push(const NetRoute& route) const {
    routes.edit([&](auto& open) { open.push_back(route); });
  }

  void pop() const {
    if (routes().empty()) return leave();
    routes.edit([](auto& open) { open.pop_back(); });
  }

  void openPendingShare(const NetworkHub& hub) const {
    // If the page for the share is already on top, a second one would only have to be closed
    // twice. A share is also left waiting when this computer is not an admin.
    const bool isOpen = !routes().empty() && routes().back() == NetRoute::addShared;
    if (hub.pendingShare.value() && net->isAdmin() && !isOpen) push(NetRoute::addShared);
  }
};

View currentPage(const Environment& env, const RouteStack& stack) {
  // A long operation may end after the user has moved on, and must not close the page that is open then.
  const auto close = [stack, built = stack.routes()] {
    if (stack.routes() == built) stack.pop();
  };
  return netPage({env, stack.net, [stack](const NetRoute& next) { stack.push(next); }, close, stack.opener()},
                 stack.current());
}

View inset(View content) { return column({std::move(content)}).padding(panelMargin, 0, panelMargin, 8); }

}  // namespace

View networkRoot(const Environment& env, NetworkHub::Store net, Action back, std::vector<NetRoute> start,
                 bool rootBack) {
  const NetworkHub& hub = env.hub;
  const RouteStack stack{net, State(start), std::move(back)};
  const Text title = [stack] { return netTitle(stack.current(), *stack.net); };
  // The routes given at the start count as the ground floor. Without rootBack, a stack started
  // with one route offers Back only from the second one on.
  const auto offersBack = [=] { return rootBack || stack.routes().size() > start.size(); };
  // Switching makes sense only at the top of a network, so deeper pages do not show the switcher.
  const auto switches = [=, &hub] {
    return rootBack && !hub.networks.value().empty() && stack.current() == NetRoute::overview;
  };
  const auto identity = [stack] { return stack.current() ? stack.current()->text() : QString(); };
  // Run both on appearing and on change, to catch a share that was waiting before the page opened
  // as well as one that arrives later.
  const auto openPendingShare = [stack, &hub] { stack.openPendingShare(hub); };
  return column(
             {
                 when(offersBack, netHeader(title, [stack] { stack.pop(); }), netHeader(title)),
                 when(switches, inset(networkSwitcher(env, net))),
                 when(net->busy,
                      inset(row({spinner(), text(net->busy)}).font(Font::caption).secondary().padding(4, 0))),
                 when(net->error, inset(banner(net->error, [net] { net->error = std::nullopt; }))),
                 transition(identity, [=] { return currentPage(env, stack); }),
             })
      .onAppear(openPendingShare)
      .onChange(hub.pendingShare, openPendingShare);
}

}  // namespace klv::app
