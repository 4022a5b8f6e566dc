/*
 * Starts a program, hands it its whole input, and suspends until it finishes, while two timers on
 * the caller's clock end a child that takes too long. A failed start is the only failure: an exit
 * status or a time-out is part of the outcome.
 */
#include "apps/desktop/model/install/child_process.h"

#include <QCoro/QCoroSignal>

#include "apps/desktop/support/clock.h"
#include "apps/desktop/support/strings.h"
#include "core/base/descriptor_limit.h"

namespace klv::app {

QCoro::Task<Result<ChildProcess::Outcome>> run(ChildProcess child, Clock& clock) {
  constexpr auto timeToObey = 5s;

  // The coroutine goes on from inside the process's signal, where the object must not be deleted.
  const QScopedPointer<QProcess, QScopedPointerDeleteLater> process(new QProcess);
  process->setProcessEnvironment(child.environment);
  process->setChildProcessModifier(restore_descriptor_limit);
  process->start(child.program, child.arguments);
  if (!process->waitForStarted()) co_return failure(child.program + ": " + process->errorString());
  process->write(child.input);
  process->closeWriteChannel();

  bool timedOut = false;
  const Timer terminate = clock.after(child.timeLimit, [&] {
    timedOut = true;
    process->terminate();
  });
  // For a child that ignores the request to terminate: with a limit of 60 s, it is killed at 65 s.
  const Timer kill = clock.after(child.timeLimit + timeToObey, [&] { process->kill(); });
  co_await qCoro(process.get(), &QProcess::finished);
  co_return ChildProcess::Outcome{process->exitCode(), QString::fromUtf8(process->readAllStandardOutput()),
                                  QString::fromUtf8(process->readAllStandardError()), timedOut};
}

}  // namespace klv::app
