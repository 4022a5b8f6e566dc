/*
 * Turns the shared setup steps into rows for the status page: the mark, heading and detail on the
 * left, and the step's action on the right. The steps come from `setupSteps`, and this code adds
 * only their layout and the way to open a network.
 */
#include "apps/desktop/pages/common/setup_steps.h"
#include "apps/desktop/pages/status/status_page.h"

namespace klv::app {
namespace {

View stepRow(const SetupStep& step) {
  const View lines = column({step.heading(), detail(step.detail)}, 2);
  return labeled(row({step.mark(), lines.padding(0, 2, 0, 0)}, 10, Align::start), step.action);
}

}  // namespace

View setupSection(const Environment& env, const StatusActions& actions) {
  // The selected network is looked up when the step is used, not when the section is built, so it
  // follows a later change of selection.
  const auto openNetwork = [actions, &hub = env.hub] { actions.openNetwork(*hub.selected()); };
  Views rows;
  for (const SetupStep& step : setupSteps(env, Checklist::window, openNetwork)) rows.push_back(stepRow(step));
  return section(tr("Set up this computer"), rows)
      .footer(tr("The VPN runs through your own network and its exit server."));
}

}  // namespace klv::app
