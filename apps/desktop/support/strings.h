#pragma once

#include <QStringList>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace klv::inline support {

inline QString qstr(std::string_view utf8) { return QString::fromUtf8(utf8.data(), std::ssize(utf8)); }
inline QString qstr(const Error& error) { return qstr(error.message); }

inline std::vector<std::string> stdStrings(const QStringList& texts) {
  std::vector<std::string> converted;
  for (const QString& text : texts) converted.push_back(text.toStdString());
  return converted;
}

/// A failure from a sentence that is ready to show.
inline Failure failure(const QString& sentence) { return fail(Error{sentence.toStdString(), {}}); }

}  // namespace klv::inline support
