#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // A runtime folder of the program's own: programs that run at once would otherwise share one, and sweep
  // up each other's sessions.
  const QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  const QCoreApplication application(argc, argv);
  const int status = RUN_ALL_TESTS();
  // Coroutines that still wait for background work must end, or they would count as leaks.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  return status;
}
