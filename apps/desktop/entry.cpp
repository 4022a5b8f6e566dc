/*
 * Starts the desktop app in one of two ways. Given a snapshot option with a folder, it renders
 * pictures without a display and ends. Otherwise it creates the QApplication, lets an instance
 * that is already running take over the arguments, or runs the event loop itself. The exit status
 * travels back up through the calls, and one special value makes this process start its successor.
 */
#include "entry.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "apps/desktop/language/language.h"
#include "apps/desktop/pages/settings/app_language.h"
#include "apps/desktop/shell/application.h"
#include "apps/desktop/snapshot/snapshot.h"
#include "platform/desktop/preferences.h"
#include "platform/linux/desktop/detached_program.h"
#include "platform/linux/desktop/linux_desktop.h"
#include "platform/linux/session/color_scheme.h"
#include "platform/linux/session/single_instance.h"

namespace klv::app {
namespace {

int takeSnapshots(int argc, char** argv, const QString& folder) {
  // Qt reads the platform variables while QApplication is constructed, so they have to be set
  // before that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qunsetenv("QT_QPA_PLATFORMTHEME");
  // Where the session has no such folder, Qt would make one and leave it behind.
  const QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
  const QApplication application(argc, argv);
  installLanguage(wantedLanguages(*platform::linuxPreferences()));
  return Snapshot::renderAll(folder) ? EXIT_SUCCESS : EXIT_FAILURE;
}

int runUnlessRunning(const QStringList& arguments) {
  const platform::Desktop desktop = platform::linuxDesktop();
  platform::SingleInstance instance(desktop.folders.runtime);
  const Result<bool> first = instance.claimOrHandOver(arguments);
  if (!first) fmt::print(stderr, "Kalvoren: {}\n", first.error());
  // There are three outcomes: an error ends in failure, false means another instance has the
  // arguments and counts as success, and only true goes on.
  if (first != true) return first ? EXIT_SUCCESS : EXIT_FAILURE;

  installLanguage(wantedLanguages(*desktop.preferences));
  const platform::ColorScheme scheme;
  appearance().setBinding([&] { return scheme.isDark ? Appearance::dark : Appearance::light; });

  Application application(desktop, systemClock());
  instance.onLaterStart = [&](const QStringList& later) { application.reopen(later); };
  application.launch(arguments);
  return QApplication::exec();
}

int run(int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  // Qt is given none of them: a link comes from outside, and Qt would take options such as a plug-in's path.
  int ownName = 1;
  // An option without a folder after it does not count: for the single argument "--snapshot", 0 +
  // 1 < 1 is false and the app starts as usual.
  if (const auto option = arguments.indexOf("--snapshot"); option >= 0 && option + 1 < arguments.size()) {
    return takeSnapshots(ownName, argv, arguments[option + 1]);
  }

  QApplication::setApplicationName("Kalvoren");
  QApplication::setDesktopFileName("com.kalvoren.network");
  // QApplication keeps a reference to the count, so `ownName` must live as long as the application
  // does.
  const QApplication application(ownName, argv);
  const int status = runUnlessRunning(arguments);
  // The instance was a local of runUnlessRunning, so its destructor has run by here.
  if (status != Application::relaunchStatus) return status;
  // Only now, or the new process would find this one still running.
  return platform::startDetached(QApplication::applicationFilePath(), {"klv://window"}) ? EXIT_SUCCESS
                                                                                        : EXIT_FAILURE;
}

}  // namespace
}  // namespace klv::app

int kalvoren_main(int argc, char** argv) { return klv::app::run(argc, argv); }
