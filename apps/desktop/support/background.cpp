#include "apps/desktop/support/background.h"

#include <QThreadPool>

namespace klv::inline support {

void BackgroundHop::await_suspend(std::coroutine_handle<> waiting) const {
  // The work mostly waits for a network, so the number of cores is no measure for the pool.
  constexpr int maxThreads = 64;
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->setMaxThreadCount(maxThreads);
  pool->start([this, waiting] {
    work();
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(app, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
  });
}

}  // namespace klv::inline support
