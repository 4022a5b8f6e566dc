#include <QApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

/// Fontconfig keeps its configuration until the process ends. The sanitizer looks for this name.
// NOLINTNEXTLINE(*-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "default.warning=false");  // That platform warns of each thing that it lacks.
  const QApplication application(argc, argv);
  const int status = RUN_ALL_TESTS();
  QThreadPool::globalInstance()->waitForDone();
  QApplication::processEvents();
  return status;
}
