#include "platform/linux/desktop/pkexec_extension_manager.h"

#include <QProcess>

#include <QCoro/QCoroProcess>

#include "core/base/descriptor_limit.h"
#include "platform/host/version.h"

namespace klv::platform {

QCoro::Task<Result<ExtensionProperties>> PkexecExtensionManager::properties() {
  const fs::path bundled = bundled_;
  const std::optional<std::string> running = co_await host_->version();
  if (!running) co_return ExtensionProperties{};

  ExtensionProperties found{.isEnabled = true, .version = QString::fromStdString(*running)};
  if (const auto version = extensionVersion(bundled)) found.bundledVersion = QString::fromStdString(*version);
  co_return found;
}

QCoro::Task<Result<>> PkexecExtensionManager::activate(std::function<void()> onNeedsApproval) {
  if (access(bundled_.c_str(), X_OK) != 0) co_return fail_errno("{}", bundled_);
  QStringList command{QString::fromStdString(bundled_), "install"};
  if (geteuid() != 0) {
    command.prepend("pkexec");
    onNeedsApproval();
  }

  QProcess installer;
  installer.setStandardInputFile(QProcess::nullDevice());
  installer.setChildProcessModifier(restore_descriptor_limit);
  installer.start(command.first(), command.sliced(1));
  if (!installer.waitForStarted()) co_return fail("pkexec is needed to install the tunnel extension");
  constexpr int asLongAsTheUserTakes = -1;
  co_await qCoro(installer).waitForFinished(asLongAsTheUserTakes);

  constexpr int promptDismissed = 126;
  if (installer.exitStatus() == QProcess::CrashExit) co_return fail("The installation was interrupted");
  if (installer.exitCode() == 0) co_return Result<>();
  if (installer.exitCode() == promptDismissed) co_return fail("The tunnel extension was not allowed");
  const QByteArray complaint = installer.readAllStandardError().trimmed().split('\n').first();
  if (complaint.contains("authentication agent")) {
    co_return fail("This desktop cannot ask for a password. Run in a terminal: sudo {} install", bundled_);
  }
  // pkexec's own words when polkit cannot be reached.
  if (complaint.startsWith("Error getting authority")) {
    co_return fail("The system's authorization service is not running. Run in a terminal: sudo {} install",
                   bundled_);
  }
  co_return fail("{}", complaint.toStdString());
}

}  // namespace klv::platform
