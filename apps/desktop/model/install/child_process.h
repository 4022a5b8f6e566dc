#pragma once

#include <QProcessEnvironment>
#include <chrono>

#include <QCoro/Task>

#include "apps/desktop/support/clock.h"
#include "core/base/result.h"

namespace klv::app {

struct ChildProcess {
  /// An absolute path.
  QString program;
  QStringList arguments;
  std::chrono::milliseconds timeLimit;
  /// After these bytes, the child sees the end of its input.
  QByteArray input;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

  struct Outcome {
    /// The exit status, or the signal that ended the child.
    int status = 0;
    QString out;
    QString err;
    /// It was ended for outliving its limit.
    bool timedOut = false;
  };
};

/// Fails only when the program cannot be started. A child that outlives its limit, on `clock`, is terminated.
QCoro::Task<Result<ChildProcess::Outcome>> run(ChildProcess child, Clock& clock = systemClock());

}  // namespace klv::app
