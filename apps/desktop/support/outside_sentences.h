#pragma once

#include "apps/desktop/support/localization.h"
#include "apps/desktop/support/strings.h"

namespace klv::inline support {

/// A sentence of the core or of the platform, which are written for logs, in the app's own words and the
/// user's language. It may end a message, after its context and ": ". Any other message stays as it is.
QString ownWords(const QString& message);
inline QString ownWords(const Error& error) { return ownWords(qstr(error)); }

}  // namespace klv::inline support
