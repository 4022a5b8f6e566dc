#pragma once

#include <QString>

namespace klv::app {

class TunnelController;

namespace DiagnosticReport {

/// "1.4".
QString release();
/// "1.4 (27)", with "?" for a build that has no number.
QString version();

/// Versions, states and counts, in English, for the user to paste where they ask for help. It holds no key,
/// no address, and no name of a network, an app or a rule.
QString make(const TunnelController& tunnel);

}  // namespace DiagnosticReport
}  // namespace klv::app
