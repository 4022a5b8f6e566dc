/*
 * Builds the setup checklist from the live state of the tunnel and of the hub's selected network.
 * Four conditions say which steps are done, and the same conditions decide which buttons show.
 * Titles are fixed, while conditions, details and most button properties are functions that read
 * the state when called, so the list follows changes without being rebuilt.
 */
#include "apps/desktop/pages/common/setup_steps.h"

#include "apps/desktop/model/network/network_hub.h"
#include "apps/desktop/pages/common/formats.h"

namespace klv::app {
namespace {

QString extensionDetail(const ExtensionState& state) {
  switch (state.kind) {
    case ExtensionState::needsApproval:
      return tr(
          "Approve Kalvoren's tunnel extension with your password, in the window that your system opened.");
    case ExtensionState::active: return tr("Enabled");
    case ExtensionState::failed: return state.failure;
    // Covers every other kind, so the user learns about the password prompt before it comes.
    default: return tr("Your system asks once, for your password, to let Kalvoren route traffic.");
  }
}

QString networkDetail(const std::optional<NetSummary>& summary, Checklist kind) {
  if (!summary) return tr("Your own, or one you were invited to.");
  return kind == Checklist::panel ? dotted({summary->name, summary->subnet}) : summary->name;
}

QString serverDetail(const NetworkStore& net) {
  if (!net.hasNodes()) return tr("A Linux server of yours: Kalvoren installs itself over SSH.");
  // Relies on hasNodes() to mean that there is a summary with at least one node. The first node
  // stands for all of them.
  const NetSummary::Node& first = net.summary.value()->nodes.front();
  return first.flag() + u' ' + first.name;
}

// The network is checked first because the summary is dereferenced after it. One exit node is
// enough. A network with none leaves the third step open, even though serverDetail already names
// its first node.
bool hasExit(const NetworkStore& net) {
  return net.hasNetwork() && std::ranges::any_of(net.summary.value()->nodes, &NetSummary::Node::exit);
}

// A config that did not come from the network does not complete the last step. configDetail also
// relies on this check before it dereferences the summary.
bool hasConfig(const TunnelController& tunnel) { return tunnel.configIsNetwork && tunnel.summary.value(); }

QString configDetail(const TunnelController& tunnel, Checklist kind) {
  if (!hasConfig(tunnel)) return tr("Writes the tunnel config from the network.");
  const ConfigSummary& config = *tunnel.summary.value();
  return kind == Checklist::panel ? dotted({config.nodeName, config.address}) : config.nodeName;
}

View extensionButton(TunnelController& tunnel, const ButtonStyle& style) {
  // Read both for the label and on the click, so the button does what it says even if the state
  // changed after it was built.
  const auto waits = [&] { return tunnel.extensionState.value() == ExtensionState::needsApproval; };
  return button([=] { return waits() ? tr("Open Settings") : tr("Allow"); },
                [&, waits] { waits() ? tunnel.openExtensionSettings() : tunnel.activateExtension(); }, style);
}

}  // namespace

View SetupStep::mark() const {
  // The conditions are copied into the lambdas here and in heading(), so the views do not depend
  // on this SetupStep staying alive.
  return layers(
             {when(done, symbol("checkmark").color(Color::card), text(QString::number(number)).secondary())})
      .font(Font::caption.semibold())
      .size(22)
      .background([done = done] { return done() ? klvGreen : Color::primary.opacity(0.08); }, 11);
}

View SetupStep::heading() const {
  return text(title).color([done = done] { return done() ? Color::secondary : Color::primary; });
}

std::array<SetupStep, 4> setupSteps(const Environment& env, Checklist kind, const Action& openNetwork) {
  TunnelController& tunnel = env.tunnel;
  // Asks the hub on every call, so the steps follow a change of the selected network. Holding the
  // store itself would tie them to the old one.
  const auto net = [&hub = env.hub] { return hub.selected(); };
  // Captures the controller through a local reference, which is valid after the return because the
  // environment outlives the pages.
  const Condition allowed = [&] { return tunnel.extensionState.value() == ExtensionState::active; };
  const Condition joined = [=] { return net()->hasNetwork(); };
  const Condition served = [=] { return hasExit(*net()); };
  const Condition configured = [&] { return hasConfig(tunnel); };

  const bool inPanel = kind == Checklist::panel;
  const ButtonStyle next{.fill = klvAccent, .size = inPanel ? ControlSize::small : ControlSize::regular};
  // It works before the first step is done, but must not draw the eye from that.
  const ButtonStyle early{
      .fill = [allowed,
               muted = inPanel ? Color{} : Color::tertiary] { return allowed() ? klvAccent : muted; },
      .size = next.size};

  // The first two buttons can show together, since neither step waits for the other. The third
  // needs a network and the fourth an exit server: with a network but no exit, only "Add…" shows
  // among the last three.
  return {{
      {1, tr("Allow the network extension"), allowed, [&] { return extensionDetail(tunnel.extensionState); },
       when(!allowed, extensionButton(tunnel, next))},
      {2, tr("Create or join a network"), joined, [=] { return networkDetail(net()->summary, kind); },
       when(!joined, button(inPanel ? tr("Set up…") : tr("Set Up…"), openNetwork, early))},
      {3, tr("Add an exit server"), served, [=] { return serverDetail(*net()); },
       when([=] { return joined() && !served(); }, button(tr("Add…"), openNetwork, next))},
      {4, tr("Use it on this computer"), configured, [&tunnel, kind] { return configDetail(tunnel, kind); },
       when([=] { return served() && !configured(); }, button(
                                                           tr("Use"), [=] { net()->useForTunnel(); }, next))},
  }};
}

}  // namespace klv::app
