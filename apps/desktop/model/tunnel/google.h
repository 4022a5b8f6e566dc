#pragma once

#include <QString>

// The location check singles this provider out: one request from the real address is enough for it to
// remember where an account's owner lives.

namespace klv::app {

/// One of its domains, or a name under one.
bool isGoogleDomain(const QString& domain);

/// In one of its published address ranges.
bool isGoogleAddress(const QString& address);

}  // namespace klv::app
