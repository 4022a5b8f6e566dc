#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const QCoreApplication application(argc, argv);
  const int status = RUN_ALL_TESTS();
  // Coroutines that still wait for background work must end, or they would count as leaks.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  return status;
}
