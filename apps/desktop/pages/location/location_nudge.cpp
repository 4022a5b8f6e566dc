/*
 * Shows a banner about revealing settings until the user dismisses it. Dismissing stores the ids
 * of the present problems, and the banner returns once a problem appears whose id is not among
 * them.
 */
#include "apps/desktop/pages/location/location_pages.h"
#include "platform/desktop/preferences.h"

namespace klv::app {
namespace {

/// The ids of the problems that there were at the last dismissal.
constexpr const char* dismissedKey = "locationNudge.dismissed";

QStringList ofProblems(const TunnelController& tunnel, QString LocationSignal::* part) {
  QStringList all;
  for (const LocationSignal& problem : tunnel.locationSettingProblems()) all << problem.*part;
  return all;
}

View nudge(const TunnelController& tunnel, const Action& open, const Action& dismiss) {
  const auto titles = [&] { return ofProblems(tunnel, &LocationSignal::title); };
  const View lines =
      column({text([=] {
                return tr("%@ settings reveal your location", titles().size());
              }).font(Font::callout.medium()),
              text([=] { return titles().join(", "); }).lines(1).font(Font::caption).secondary()},
             1);
  return pressable(row({symbol("location.slash.fill").color(klvAmber), lines.fill(),
                        iconButton("xmark", tr("Hide until something new comes up"), dismiss, 18), chevron()},
                       10),
                   open, klvAmber.opacity(0.07))
      .padding(12, 9)
      .background(klvAmber.opacity(0.12), cardRadius);
}

}  // namespace

View locationNudge(const Environment& env, Action open) {
  // The stored ids are read when the view is built, so a new screen starts from the last
  // dismissal.
  return [&tunnel = env.tunnel, &preferences = *env.desktop.preferences, open] {
    const State dismissed(preferences.texts(dismissedKey));
    const auto shows = [&tunnel, dismissed] {
      // After a and b were dismissed, a alone stays hidden, while a and c show the nudge. With no
      // problems it is hidden too.
      return !std::ranges::all_of(ofProblems(tunnel, &LocationSignal::id),
                                  [&](const QString& id) { return dismissed->contains(id); });
    };
    const auto dismiss = [&tunnel, &preferences, dismissed] {
      // Replaces the earlier ids instead of adding to them. If a and b were dismissed and later a
      // and c, then b counts as new when it comes back.
      dismissed.set(ofProblems(tunnel, &LocationSignal::id));
      // If that is not stored, the nudge is merely back after the next start.
      std::ignore = preferences.setTexts(dismissedKey, dismissed());
      tunnel.auditLocation();
    };
    return when(shows, nudge(tunnel, open, dismiss));
  };
}

}  // namespace klv::app
