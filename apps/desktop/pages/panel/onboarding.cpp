/*
 * Builds the set-up card: a heading, then one row for each step that setupSteps gives for the
 * panel's checklist.
 */
#include "apps/desktop/pages/common/setup_steps.h"
#include "apps/desktop/pages/panel/panel_pages.h"

namespace klv::app {
namespace {

View captioned(const View& heading, Text explanation, int spacing) {
  return column({heading, text(std::move(explanation)).font(Font::caption).secondary()}, spacing);
}

View stepRow(const SetupStep& step) {
  const View lines = captioned(step.heading().font(Font::body.medium()), step.detail, 2);
  // The text fills the width between the mark and the edge; Align::start keeps the mark level with
  // the heading when the detail wraps.
  return row({step.mark(), column({lines, step.action}, 8).padding(0, 2, 0, 0).fill()}, 12, Align::start);
}

}  // namespace

View onboarding(const Environment& env, Action openNetwork) {
  Views rows{captioned(text(tr("Set up this computer")).font(Font::headline),
                       tr("The VPN runs through your own network and its exit server."), 4)};
  // The list is taken once, when the card is built.
  for (const SetupStep& step : setupSteps(env, Checklist::panel, openNetwork)) rows.push_back(stepRow(step));
  return column(rows, 16).padding(16).background(Color::card, cardRadius).border(Color::separator);
}

}  // namespace klv::app
