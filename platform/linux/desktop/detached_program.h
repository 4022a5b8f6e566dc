#pragma once

#include <QStringList>

namespace klv::platform {

/// Starts a program that outlives the app, with the limit on descriptors that the app was started with. False
/// when it cannot be found or started.
bool startDetached(const QString& program, const QStringList& arguments);

}  // namespace klv::platform
