#pragma once

#include <QStringList>

namespace klv::app {

/// Puts the interface into the first of `wanted` ("ru-BY", "de") that the app speaks, or else into English.
/// Call it once the application object exists, and before anything makes a text.
void installLanguage(const QStringList& wanted);

}  // namespace klv::app
