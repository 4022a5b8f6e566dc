#include "apps/desktop/pages/common/formats.h"
#include "apps/desktop/pages/common/setup_steps.h"
#include "apps/desktop/pages/common/status_text.h"
#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {
namespace {

View step(int number, const QString& title, const Condition& done, Text explanation, View action) {
  const View lines = column({text(title).font(Font::body.medium()).color([done] {
                               return done() ? Color::secondary : Color::primary;
                             }),
                             text(std::move(explanation)).font(Font::caption).secondary()},
                            2);
  return row({stepBadge(number, done), column({lines, std::move(action)}, 8).padding(0, 2, 0, 0).fill()}, 12,
             Align::start);
}

View stepButton(const QString& title, Action action, Value<Color> fill = klvAccent) {
  return button(title, std::move(action), {.fill = std::move(fill), .size = ControlSize::small});
}

QString networkDetail(const std::optional<NetSummary>& summary) {
  return summary ? dotted({summary->name, summary->subnet}) : tr("Your own, or one you were invited to.");
}

QString configDetail(const TunnelController& tunnel, bool done) {
  if (!done) return tr("Writes the tunnel config from the network.");
  return dotted({tunnel.summary.value()->nodeName, tunnel.summary.value()->address});
}

}  // namespace

View onboarding(const Environment& env, Action openNetwork) {
  TunnelController& tunnel = env.tunnel;
  const auto net = [&hub = env.hub] { return hub.selected(); };
  const auto done = [&, net] { return SetupProgress::of(tunnel, *net()); };
  const View heading = column({text(tr("Set up this Mac")).font(Font::headline),
                               text(tr("The VPN runs through your own network and its exit server."))
                                   .font(Font::caption)
                                   .secondary()},
                              4);
  const View allow = step(
      1, tr("Allow the network extension"), [=] { return done().extension; },
      [&] { return extensionDetail(tunnel); }, extensionButton(tunnel, ControlSize::small));
  const View join = step(
      2, tr("Create or join a network"), [=] { return done().network; },
      [=] { return networkDetail(net()->summary); },
      when([=] { return !done().network; },
           stepButton(tr("Set up…"), openNetwork, [=] { return done().extension ? klvAccent : Color{}; })));
  const View addServer = step(
      3, tr("Add an exit server"), [=] { return done().server; }, [=] { return serverStepDetail(*net()); },
      when([=] { return done().network && !done().server; }, stepButton(tr("Add…"), openNetwork)));
  const View use = step(
      4, tr("Use it on this Mac"), [=] { return done().config; },
      [&, done] { return configDetail(tunnel, done().config); },
      when([=] { return done().server && !done().config; },
           stepButton(tr("Use"), [=] { net()->useForTunnel(); })));
  return column({heading, allow, join, addServer, use}, 16)
      .padding(16)
      .background(Color::card, cardRadius)
      .border(Color::separator);
}

}  // namespace klv::app
