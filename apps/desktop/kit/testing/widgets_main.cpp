#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

/// Fontconfig keeps its configuration until the process ends. The sanitizer looks for this name.
// NOLINTNEXTLINE(*-reserved-identifier)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "default.warning=false");  // That platform warns of each thing that it lacks.
  // A runtime folder of the program's own: programs that run at once would otherwise share one, and sweep
  // up each other's sessions.
  const QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  const QApplication application(argc, argv);
  const int status = RUN_ALL_TESTS();
  QThreadPool::globalInstance()->waitForDone();
  QApplication::processEvents();
  return status;
}
