/*
 * Opens network pages for tests and records their navigation: pushed routes go into a list and
 * pops are counted.
 */
#include "apps/desktop/pages/testing/page_rig.h"

#include "apps/desktop/pages/net_page.h"

namespace klv::testing {

PageRig::PageRig() {
  stage.context.push = [this](const app::NetRoute& route) { pushed.push_back(route); };
  stage.context.pop = [this] { ++pops; };
}

Screen PageRig::open(app::NetworkHub::Store net, const app::NetRoute& route) {
  // The store has to be in the context before the page is built from it.
  stage.context.net = std::move(net);
  return Screen(app::netPage(stage.context, route));
}

}  // namespace klv::testing
