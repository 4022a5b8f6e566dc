#include "apps/desktop/pages/common/setup_steps.h"

namespace klv::app {

SetupProgress SetupProgress::of(const TunnelController& tunnel, const NetworkStore& net) {
  return {
      .extension = tunnel.extensionState.value() == ExtensionState::active,
      .network = net.hasNetwork(),
      .server = net.hasNetwork() && std::ranges::any_of(net.summary.value()->nodes, &NetSummary::Node::exit),
      .config = tunnel.configIsNetwork && tunnel.summary.value(),
  };
}

QString serverStepDetail(const NetworkStore& net) {
  if (!net.hasNodes()) return tr("A Linux server of yours: Kalvoren installs itself over SSH.");
  const NetSummary::Node& first = net.summary.value()->nodes.front();
  return first.flag() + u' ' + first.name;
}

View stepBadge(int number, Condition done) {
  return layers(
             {when(done, symbol("checkmark").color(Color::card), text(QString::number(number)).secondary())})
      .font(Font::caption.semibold())
      .size(22)
      .background([done] { return done() ? klvGreen : Color::primary.opacity(0.08); }, 11);
}

View extensionButton(TunnelController& tunnel, ControlSize size) {
  const auto waits = [&] { return tunnel.extensionState.value() == ExtensionState::needsApproval; };
  return when([&] { return tunnel.extensionState.value() != ExtensionState::active; },
              button([=] { return waits() ? tr("Open Settings") : tr("Allow"); },
                     [&, waits] { waits() ? tunnel.openExtensionSettings() : tunnel.activateExtension(); },
                     {.fill = klvAccent, .size = size}));
}

}  // namespace klv::app
