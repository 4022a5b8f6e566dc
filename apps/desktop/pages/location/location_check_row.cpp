/*
 * Builds a pressable row whose dot and caption follow one live count of problems. Zero gives green
 * and a match, even if nothing was audited, so the caller has to decide when the row is shown.
 */
#include "apps/desktop/pages/location/location_pages.h"

namespace klv::app {

View locationCheckRow(const Environment& env, Action open) {
  const auto problems = [&tunnel = env.tunnel] { return tunnel.locationProblems().size(); };
  const auto verdict = [=] {
    return problems() > 0 ? tr("%@ issues", problems()) : tr("Everything matches your exit");
  };
  const View state = row({dot([=] { return problems() > 0 ? klvAmber : klvGreen; }), text(verdict)}, 4);
  const View lines = column(
      {text(tr("Location check")).font(Font::body.medium()), state.font(Font::caption).secondary()}, 1);
  return pressable(row({rowIcon("location.slash"), lines.fill(), chevron()}, 10), std::move(open));
}

}  // namespace klv::app
