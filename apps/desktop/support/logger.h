#pragma once

#include <QString>

namespace klv::inline support {

/// Writes to the session's log under "com.kalvoren.network". Every line is public: none may hold a secret.
struct Logger {
  const char* category;

  void info(const QString& line) const;
  void error(const QString& line) const;
};

}  // namespace klv::inline support
