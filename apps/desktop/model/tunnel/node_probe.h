#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "core/base/bytes.h"
#include "platform/desktop/tunnel_sockets.h"

/// Asks the node, inside the tunnel, whether it is there.
namespace klv::app::NodeProbe {

/// Sends one echo request to a dotted IPv4 address and blocks. Gives the round trip in seconds; any failure
/// counts as no answer.
std::optional<double> rtt(platform::TunnelSockets& sockets, const QString& address,
                          std::chrono::milliseconds timeout = std::chrono::seconds(2));

/// Whether something accepts TCP connections on that port of a dotted IPv4 address. It blocks for at most
/// `timeout`; a refusal, silence and a bad address all count as no.
bool acceptsConnections(const QString& address, uint16_t port,
                        std::chrono::milliseconds timeout = std::chrono::seconds(2));

/// The internet checksum of RFC 1071.
uint16_t checksum(ByteView bytes);

}  // namespace klv::app::NodeProbe
