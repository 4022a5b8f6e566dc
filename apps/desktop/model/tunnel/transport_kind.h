#pragma once

#include <QString>
#include <array>
#include <optional>

namespace klv::app {

/// How the tunnel travels. The numbers are stored, and the extension knows them.
enum class TransportKind { udp = 0, tls = 1 };

inline constexpr std::array allTransports{TransportKind::udp, TransportKind::tls};

inline int rawValue(TransportKind kind) { return static_cast<int>(kind); }
std::optional<TransportKind> transportFrom(int raw);

QString shortText(TransportKind kind);
QString explanation(TransportKind kind);

}  // namespace klv::app
