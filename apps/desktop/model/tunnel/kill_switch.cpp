/*
 * Keeps the stored form and the displayed texts of each kill switch mode in one table, and
 * translates the displayed ones when they are asked for.
 */
#include "apps/desktop/model/tunnel/kill_switch.h"

#include "apps/desktop/support/localization.h"

namespace klv::app {
namespace {

struct Texts {
  // Never translated: `killSwitchFrom` must find it again in what was saved.
  const char* raw;
  TextKey brief;
  TextKey status;
  TextKey explanation;
};

const Texts& textsOf(KillSwitch mode) {
  // Indexed by the enumerator's value, so the rows must keep the order of `KillSwitch`. A new mode
  // needs a row here and a place in `allKillSwitches`, or its stored form isn't recognised.
  static constexpr Texts texts[] = {
      {"off", L("Allow internet"), L("Not protected if the VPN drops"),
       L("If the VPN drops, apps quietly go out without it and show your real location.")},
      {"whileConnected", L("Block internet"), L("Internet stops if the VPN drops"),
       L("If the VPN drops, internet stops until it is back. Nothing leaks.")},
      {"always", L("Always VPN"), L("VPN always on"),
       L("The VPN starts by itself after sleep and restarts. Internet never works without it.")},
  };
  return texts[std::to_underlying(mode)];
}

}  // namespace

QString rawValue(KillSwitch mode) { return textsOf(mode).raw; }

std::optional<KillSwitch> killSwitchFrom(const QString& raw) {
  for (const KillSwitch mode : allKillSwitches) {
    if (raw == rawValue(mode)) return mode;
  }
  return std::nullopt;
}

QString shortText(KillSwitch mode) { return tr(textsOf(mode).brief); }
QString statusText(KillSwitch mode) { return tr(textsOf(mode).status); }
QString explanation(KillSwitch mode) { return tr(textsOf(mode).explanation); }

}  // namespace klv::app
