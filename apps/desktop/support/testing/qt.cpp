/*
 * Waits for asynchronous work in tests by running the event loop on the calling thread.
 */
#include "apps/desktop/support/testing/qt.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <QTimer>

namespace klv::testing {

using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition) {
  const QDeadlineTimer deadline(60s);
  QTimer wakeUp;
  // `WaitForMoreEvents` blocks while nothing happens, so these ticks get the condition and the
  // deadline checked again.
  wakeUp.start(10ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void settle() {
  do {
    QThreadPool::globalInstance()->waitForDone();
  } while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents));
}

}  // namespace klv::testing
