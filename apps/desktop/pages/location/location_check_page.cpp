/*
 * Shows the result of the location audit: a verdict, the signals with their fixes, and ways to
 * check again. The verdict, the rows and the fix buttons read the tunnel's signals live, so a new
 * audit or an applied fix shows without rebuilding the page. Fixes go back through the tunnel,
 * either one by one or together for those that are automatic. The layout differs between the main
 * window and the narrower panel.
 */
#include "apps/desktop/kit/reveal.h"
#include "apps/desktop/pages/location/location_pages.h"
#include "platform/desktop/system_settings.h"

namespace klv::app {
namespace {

struct Mark {
  QString symbol;
  Color color;
};

// There is no default case, so the compiler can point out a status that is added later. A value
// outside the enumeration must not get here, as the end is declared unreachable.
Mark markOf(const LocationSignal& signal) {
  switch (signal.status) {
    case SignalStatus::ok: return {"checkmark.circle.fill", klvGreen};
    case SignalStatus::info: return {"info.circle.fill", Color::secondary};
    case SignalStatus::warn: return {"exclamationmark.circle.fill", klvAmber};
    case SignalStatus::fail: return {"xmark.circle.fill", {0xFFEB5245, 0xFFEB5245}};
  }
  std::unreachable();
}

// The note has a default that suits both outcomes of a real check. The verdict for an empty audit
// replaces it.
struct Verdict {
  Mark mark;
  QString headline;
  QString note = tr("Sites and AI assistants check these, not only your IP.");
};

Verdict verdictOf(const TunnelController& tunnel) {
  // This has to come first: an empty audit has no problems either, and would otherwise be reported
  // as a match.
  if (tunnel.locationSignals.value().empty()) {
    return {{"questionmark.circle.fill", Color::tertiary},
            tr("Nothing was checked"),
            tr("The check needs a server whose country is known.")};
  }
  if (const size_t problems = tunnel.locationProblems().size(); problems > 0) {
    return {{"exclamationmark.triangle.fill", klvAmber},
            tr("%@ things can give away your location", problems)};
  }
  // The country is absent when there is no summary or the summary has none, and countryName()
  // receives it in that form.
  const auto country = tunnel.summary.value().and_then(&ConfigSummary::countryCode);
  return {{"checkmark.seal.fill", klvGreen},
          tr("Your computer looks like it's in %@", LocationAudit::countryName(country))};
}

// Returns copies of the fixes, so a caller can apply them while the tunnel's own list changes.
std::vector<SignalFix> automaticFixes(const TunnelController& tunnel) {
  std::vector<SignalFix> fixes;
  for (const LocationSignal& problem : tunnel.locationProblems()) {
    if (problem.fix && problem.fix->isAutomatic()) fixes.push_back(*problem.fix);
  }
  return fixes;
}

QString manualFixesNote(const TunnelController& tunnel) {
  const size_t automatic = automaticFixes(tunnel).size();
  const size_t remaining = tunnel.locationProblems().size() - automatic;
  // With 3 problems and 1 automatic fix, the note speaks of 2 more. Without an automatic fix there
  // is no "Fix all" button for "more" to refer to, so the note stays empty.
  if (automatic == 0 || remaining == 0) return {};
  return tr("%@ more need a click in your desktop's settings: use Open… next to them.", remaining);
}

View verdictRow(const TunnelController& tunnel) {
  // Worked out again for each part that reads it, so the mark, the headline and the note all
  // follow the audit.
  const auto verdict = [&] { return verdictOf(tunnel); };
  const View mark = symbol([=] { return verdict().mark.symbol; }).color([=] { return verdict().mark.color; });
  const View headline = text([=] { return verdict().headline; }).font(Font::headline);
  return row({mark.font(Font{26}), column({headline, detail([=] { return verdict().note; })}, 2)}, 12);
}

View summarySection(const Environment& env) {
  TunnelController& tunnel = env.tunnel;
  const auto fixAll = [&] {
    for (const SignalFix& fix : automaticFixes(tunnel)) tunnel.apply(fix);
  };
  const View fix = button([&] { return tr("Fix all %@", automaticFixes(tunnel).size()); }, fixAll,
                          {.fill = klvAccent, .size = ControlSize::large, .symbol = "wand.and.stars"});
  const auto canFix = [&] { return !automaticFixes(tunnel).empty(); };
  const View summary = env.inMainWindow ? labeled(verdictRow(tunnel), when(canFix, fix))
                                        : column({verdictRow(tunnel), when(canFix, fix)}, 12).fill();
  return section({summary.padding(0, 4)}).footer(Text([&] { return manualFixesNote(tunnel); }));
}

/// In the panel, a button beside the text would leave that only a few words to a line.
View signalRow(const Environment& env, Live<LocationSignal> signal) {
  const ControlSize size = env.inMainWindow ? ControlSize::regular : ControlSize::small;
  const View fixButton =
      with(signal[&LocationSignal::fix], [&tunnel = env.tunnel, size](Live<SignalFix> fix) {
        const auto possible = [&tunnel, fix] { return tunnel.canApply(fix()); };
        return button(fix[&SignalFix::label], [&tunnel, fix] { tunnel.apply(fix()); }, {.size = size})
            .enabled(possible)
            .help([possible] {
              return possible()
                         ? QString()
                         : tr("Kalvoren doesn't know where this desktop keeps the setting. Change it in "
                              "your desktop's own settings.");
            });
      });
  const auto described = [signal](const View& underneath) {
    return symbolLabel([signal] { return markOf(signal()).symbol; },
                       {text(signal[&LocationSignal::title]),
                        column({detail(signal[&LocationSignal::detail]), underneath}, 6)},
                       [signal] { return markOf(signal()).color; });
  };
  // In the main window the button stands at the end of the row and the text gets an empty view
  // underneath.
  return env.inMainWindow ? labeled(described({}), fixButton) : described(fixButton);
}

View actionsSection(const Environment& env) {
  TunnelController& tunnel = env.tunnel;
  const State<bool> asking;
  // The page that its node was last seen not to serve.
  const State<std::optional<QString>> unserved;
  const auto open = [&tunnel, asking, unserved]() -> QCoro::Task<> {
    // Taken before the wait, because the tunnel may change servers meanwhile. The answer is then
    // recorded for the page that was asked for.
    const auto url = tunnel.checkPageUrl();
    // Disables the button until the answer is in, so a second click cannot start another request.
    asking.set(true);
    const bool served = co_await tunnel.openCheckPage();
    asking.set(false);
    unserved.set(served ? std::nullopt : url);
  };
  const auto note = [&tunnel, unserved] {
    // The note holds for one page: after a change of server the addresses differ and it
    // disappears. The first test matters too, as two absent addresses would compare equal and the
    // summary below might be missing.
    if (!unserved() || unserved() != tunnel.checkPageUrl()) return QString();
    return tr(
        "%@ doesn't serve its leak-check page. Its owner can turn the page on by adding --check-listen "
        "to the server's klv-node service.",
        tunnel.summary.value()->nodeName);
  };
  const auto reachable = [&] { return tunnel.checkPageUrl().has_value(); };
  const View inBrowser =
      button(tr("Check in your browser"), open, {.symbol = "safari"}).enabled([asking] { return !asking(); });
  const View again = button(tr("Check Again"), [&] { tunnel.auditLocation(); });
  // Below the last button, where the page may end out of sight.
  return section({apart(when(reachable, inBrowser), again)})
      .footer(when([note] { return !note().isEmpty(); }, revealed(text(note))));
}

}  // namespace

View locationCheckPage(const Environment& env, Action back) {
  TunnelController& tunnel = env.tunnel;
  const View page = form({
      summarySection(env),
      when([&] { return !tunnel.locationSignals.value().empty(); },
           section({each(tunnel.locationSignals, &LocationSignal::id, std::bind_front(signalRow, env))})
               .footer(tr("Changes to region and languages apply after you restart the browser."))),
      actionsSection(env),
  });
  return back ? column({netHeader(tr("Location check"), back), page}) : page;
}

}  // namespace klv::app
