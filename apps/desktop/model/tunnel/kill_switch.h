#pragma once

#include <QString>
#include <array>
#include <optional>

namespace klv::app {

/// What happens to this machine's traffic when the tunnel drops.
enum class KillSwitch { off, whileConnected, always };

inline constexpr std::array allKillSwitches{KillSwitch::off, KillSwitch::whileConnected, KillSwitch::always};

/// The stored form.
QString rawValue(KillSwitch mode);
std::optional<KillSwitch> killSwitchFrom(const QString& raw);

QString shortText(KillSwitch mode);
QString statusText(KillSwitch mode);
QString explanation(KillSwitch mode);

}  // namespace klv::app
