#pragma once

#include <QString>
#include <functional>
#include <ostream>

#include "core/base/testing/results.h"

// Linking this folder also gives a test program its `main`, with a QCoreApplication.

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace klv::testing {

/// Runs the event loop until `condition` holds. False if it still does not after a generous while.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

/// Runs the event loop until all background work, and whatever that starts in turn, has ended.
void settle();

}  // namespace klv::testing
