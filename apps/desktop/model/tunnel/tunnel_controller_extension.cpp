#include "apps/desktop/model/tunnel/tunnel_controller.h"
#include "apps/desktop/support/outside_sentences.h"
#include "platform/desktop/extension_manager.h"

namespace klv::app {

void TunnelController::activateExtension() {
  if (!isPreview_ && !activating_) runActivation();
}

void TunnelController::openExtensionSettings() {
  if (extensionState.value() != ExtensionState::active) activateExtension();
}

QCoro::Task<> TunnelController::checkExtension() {
  const auto alive = lifetime_.watch();
  const Result<platform::ExtensionProperties> found = co_await desktop_.extensions->properties();
  // While it is being replaced the extension comes and goes. The activation asks again at its end.
  if (!alive || activating_) co_return;
  if (!found) {
    extensionState = ExtensionState(ExtensionState::failed, ownWords(found.error()));
    co_return;
  }
  extensionState = found->isEnabled ? ExtensionState::active : ExtensionState::notInstalled;
  extensionOutdated_ =
      found->isEnabled && found->bundledVersion && found->bundledVersion != found->version && !updateOffered_;
  maybeUpdateExtension();
}

QCoro::Task<> TunnelController::runActivation() {
  const auto alive = lifetime_.watch();
  activating_ = true;
  const Result<> activated =
      co_await desktop_.extensions->activate([this] { extensionState = ExtensionState::needsApproval; });
  if (!alive) co_return;
  activating_ = false;

  if (activated) {
    co_await checkExtension();
  } else {
    extensionState = ExtensionState(ExtensionState::failed, ownWords(activated.error()));
  }
  if (alive && std::exchange(reconnectAfterActivation_, false)) connect();
}

void TunnelController::maybeUpdateExtension() {
  const bool tunnelIsDown = profileLoaded_ && (!profile_.value() || status == TunnelStatus::disconnected);
  // A dropped tunnel that holds its lock is not down for good: it may be back before the prompt is answered.
  const bool dropped = lockInForce && !reconnectAfterActivation_;
  updatePending = extensionOutdated_ && (!tunnelIsDown || dropped);
  if (!extensionOutdated_ || updatePending) return;
  extensionOutdated_ = false;
  updateOffered_ = true;
  activateExtension();
}

}  // namespace klv::app
