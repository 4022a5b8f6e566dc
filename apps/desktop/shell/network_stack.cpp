/*
 * Builds the view of the router's present store: a bar for progress and failure, the root page,
 * and the pushed pages above it. Pages ask for the next one through the NetContext, which pushes
 * onto the router, and the path then yields the new page. The title comes from the same path and
 * root, so it agrees with the page on top.
 */
#include "apps/desktop/shell/network_stack.h"

#include "apps/desktop/pages/net_page.h"

namespace klv::app {
namespace {

std::optional<NetRoute> rootRoute(const WindowRouter& router, const NetworkStore& net) {
  // Recovery comes before the test for a network, so it replaces whatever root the section names.
  if (mustShowRecovery(net)) return NetRoute::recovery;
  if (!net.hasNetwork()) return std::nullopt;
  return router.section.value().root;
}

// The views hold the shared pointer, so the store lives as long as its bar.
View statusBar(const std::shared_ptr<NetworkStore>& net) {
  const auto line = [](const View& content, Color ground) {
    return group({content.fill().padding(24, 8).minHeight(40).background(ground), divider()});
  };
  const View progress = row({spinner(), text(net->busy)}).secondary();
  const View failure =
      row({label("exclamationmark.triangle.fill", net->error).color(Color::red).fill(),
           button(tr("Dismiss"), [net] { net->error = std::nullopt; }, {.size = ControlSize::small})},
          12);
  return group({when(net->busy, line(progress, Color::card)),
                when(net->error, line(failure, Color::red.opacity(0.07)))});
}

}  // namespace

View networkStack(const Environment& env, WindowRouter& router) {
  const NetworkHub::Store net = router.store();
  const NetContext context{env, net, [&router](const NetRoute& next) { router.push(next); }};
  const auto root = [net, &router] { return rootRoute(router, *net); };
  const auto pushedPage = [context, &router](Live<WindowRouter::Pushed> pushed) {
    NetContext own = context;
    // Bound to the page's id and not to the top of the path, so a late pop cannot close another
    // page.
    own.pop = [&router, id = pushed->id] { router.close(id); };
    own.opener = pushed->opener;
    return column({netPage(own, pushed->route)});
  };
  return column({
      statusBar(net),
      topmost({rebuiltFor([root] { return root() ? root()->text() : QString(); },
                          [=] { return column({netPage(context, root())}); }),
               each(router.path, &WindowRouter::Pushed::id, pushedPage)}),
  });
}

QString stackTitle(const WindowRouter& router, const NetworkStore& net) {
  const auto& path = router.path.value();
  return netTitle(path.empty() ? rootRoute(router, net) : path.back().route, net);
}

}  // namespace klv::app
