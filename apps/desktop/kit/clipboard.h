#pragma once

#include <QString>
#include <optional>

namespace klv::kit {

void copyToClipboard(const QString& text);

/// The clipboard's text without the white space around it, if it holds a text.
std::optional<QString> pastedText();

}  // namespace klv::kit
