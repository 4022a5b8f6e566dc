#pragma once

#include <QString>

namespace klv::app {

/// How far the tunnel extension is installed. It compares with a bare kind: `state ==
/// ExtensionState::active`.
struct ExtensionState {
  enum Kind { failed, unknown, notInstalled, needsApproval, active };

  ExtensionState(Kind value = unknown, QString why = {}) : kind(value), failure(std::move(why)) {}

  Kind kind;
  /// The system's sentence, for `failed`.
  QString failure;

  bool operator==(const ExtensionState&) const = default;
};

}  // namespace klv::app
