#include "apps/desktop/pages/common/setup_steps.h"
#include "apps/desktop/pages/common/status_text.h"
#include "apps/desktop/pages/status/status_page.h"

namespace klv::app {
namespace {

View step(int number, const QString& title, const Condition& done, Text explanation, View action) {
  const View lines = column({text(title).color([done] { return done() ? Color::secondary : Color::primary; }),
                             detail(std::move(explanation))},
                            2);
  return labeled(row({stepBadge(number, done), lines.padding(0, 2, 0, 0)}, 10, Align::start),
                 std::move(action));
}

}  // namespace

View setupSection(const Environment& env, const StatusActions& actions) {
  TunnelController& tunnel = env.tunnel;
  const auto net = [&hub = env.hub] { return hub.selected(); };
  const auto done = [&, net] { return SetupProgress::of(tunnel, *net()); };
  const auto openNetwork = [=] { actions.openNetwork(*net()); };
  const auto setUpFill = [=] { return done().extension ? klvAccent : Color::tertiary; };
  return section(tr("Set up this Mac"),
                 {
                     step(
                         1, tr("Allow the network extension"), [=] { return done().extension; },
                         [&] { return extensionDetail(tunnel); }, extensionButton(tunnel)),
                     step(
                         2, tr("Create or join a network"), [=] { return done().network; },
                         [=] {
                           return done().network ? net()->summary.value()->name
                                                 : tr("Your own, or one you were invited to.");
                         },
                         when([=] { return !done().network; },
                              button(tr("Set Up…"), openNetwork, {.fill = setUpFill}))),
                     step(
                         3, tr("Add an exit server"), [=] { return done().server; },
                         [=] { return serverStepDetail(*net()); },
                         when([=] { return done().network && !done().server; },
                              prominentButton(tr("Add…"), openNetwork))),
                     step(
                         4, tr("Use it on this Mac"), [=] { return done().config; },
                         [&, done] {
                           return done().config ? tunnel.summary.value()->nodeName
                                                : tr("Writes the tunnel config from the network.");
                         },
                         when([=] { return done().server && !done().config; },
                              prominentButton(tr("Use"), [=] { net()->useForTunnel(); }))),
                 })
      .footer(tr("The VPN runs through your own network and its exit server."));
}

}  // namespace klv::app
