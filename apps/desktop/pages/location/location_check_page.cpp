#include <QUrl>

#include "apps/desktop/pages/location/location_pages.h"
#include "platform/desktop/system_settings.h"

namespace klv::app {
namespace {

struct Mark {
  QString symbol;
  Color color;
};

Mark markOf(const LocationSignal& signal) {
  switch (signal.status) {
    case SignalStatus::ok: return {"checkmark.circle.fill", klvGreen};
    case SignalStatus::info: return {"info.circle.fill", Color::secondary};
    case SignalStatus::warn: return {"exclamationmark.circle.fill", klvAmber};
    case SignalStatus::fail: return {"xmark.circle.fill", {0xFFEB5245, 0xFFEB5245}};
  }
  std::unreachable();
}

struct Verdict {
  Mark mark;
  QString headline;
  QString note = tr("Sites and AI assistants check these, not only your IP.");
};

Verdict verdictOf(const TunnelController& tunnel) {
  if (tunnel.locationSignals.value().empty()) {
    return {{"questionmark.circle.fill", Color::tertiary},
            tr("Nothing was checked"),
            tr("The check needs a server whose country is known.")};
  }
  if (const size_t problems = tunnel.locationProblems().size(); problems > 0) {
    return {{"exclamationmark.triangle.fill", klvAmber},
            tr("%@ things can give away your location", problems)};
  }
  const auto country = tunnel.summary.value().and_then(&ConfigSummary::countryCode);
  return {{"checkmark.seal.fill", klvGreen},
          tr("Your Mac looks like it's in %@", LocationAudit::countryName(country))};
}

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
  if (automatic == 0 || remaining == 0) return {};
  return tr("%@ more need a click in System Settings: use Open… next to them.", remaining);
}

View summarySection(TunnelController& tunnel) {
  const View verdict = row({symbol([&] { return verdictOf(tunnel).mark.symbol; }).font(Font{26}).color([&] {
                              return verdictOf(tunnel).mark.color;
                            }),
                            column({text([&] { return verdictOf(tunnel).headline; }).font(Font::headline),
                                    detail([&] { return verdictOf(tunnel).note; })},
                                   2)},
                           12);
  const auto fixAll = [&] {
    for (const SignalFix& fix : automaticFixes(tunnel)) tunnel.apply(fix);
  };
  const View fix = button([&] { return tr("Fix all %@", automaticFixes(tunnel).size()); }, fixAll,
                          {.fill = klvAccent, .size = ControlSize::large, .symbol = "wand.and.stars"});
  return section({labeled(verdict, when([&] { return !automaticFixes(tunnel).empty(); }, fix)).padding(0, 4)})
      .footer(Text([&] { return manualFixesNote(tunnel); }));
}

View signalRow(TunnelController& tunnel, Live<LocationSignal> signal) {
  const auto fixButton = [&tunnel](Live<SignalFix> fix) {
    return button(fix[&SignalFix::label], [&tunnel, fix] { tunnel.apply(fix()); });
  };
  return labeled(symbolLabel([signal] { return markOf(signal()).symbol; },
                             {text(signal[&LocationSignal::title]), detail(signal[&LocationSignal::detail])},
                             [signal] { return markOf(signal()).color; }),
                 with(signal[&LocationSignal::fix], fixButton));
}

/// The node's leak-check page, which only the tunnel reaches.
std::optional<QString> browserCheck(const TunnelController& tunnel) {
  const auto node = tunnel.summary.value().and_then(&ConfigSummary::nodeAddress);
  if (!tunnel.isConnected() || !node) return std::nullopt;
  const QString url = "http://" + *node + '/';
  return QUrl(url, QUrl::StrictMode).isValid() ? std::optional(url) : std::nullopt;
}

View actionsSection(const Environment& env) {
  TunnelController& tunnel = env.tunnel;
  const auto inBrowser = [&settings = *env.desktop.settings](Live<QString> url) {
    return button(tr("Check in your browser"), [&settings, url] { settings.openUrl(url()); },
                  {.symbol = "safari"});
  };
  return section({flow({with([&] { return browserCheck(tunnel); }, inBrowser), spacer(),
                        button(tr("Check Again"), [&] { tunnel.auditLocation(); })})});
}

}  // namespace

View locationCheckPage(const Environment& env, Action back) {
  TunnelController& tunnel = env.tunnel;
  const View page = form({
      summarySection(tunnel),
      when([&] { return !tunnel.locationSignals.value().empty(); },
           section({each(tunnel.locationSignals, &LocationSignal::id,
                         std::bind_front(signalRow, std::ref(tunnel)))})
               .footer(tr("Changes to region and languages apply after you restart the browser."))),
      actionsSection(env),
  });
  return back ? column({netHeader(tr("Location check"), back), page}) : page;
}

}  // namespace klv::app
