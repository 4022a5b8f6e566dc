/*
 * Reaches the system clipboard through Qt, which needs a running QGuiApplication.
 */
#include "apps/desktop/kit/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace klv::kit {

void copyToClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

std::optional<QString> pastedText() {
  const QString text = QGuiApplication::clipboard()->text();
  // Tested before trimming, so a clipboard with only white space gives an empty string, not null.
  if (text.isEmpty()) return std::nullopt;
  return text.trimmed();
}

}  // namespace klv::kit
