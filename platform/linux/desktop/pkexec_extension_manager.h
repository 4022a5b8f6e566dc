#pragma once

#include "platform/desktop/extension_manager.h"
#include "platform/linux/desktop/host_client.h"

namespace klv::platform {

/// Has the extension install itself as root. The user's approval is the answer to pkexec's prompt.
class PkexecExtensionManager : public ExtensionManager {
 public:
  PkexecExtensionManager(std::shared_ptr<HostClient> host, fs::path bundled)
      : host_(std::move(host)), bundled_(std::move(bundled)) {}

  QCoro::Task<Result<ExtensionProperties>> properties() override;
  QCoro::Task<Result<>> activate(std::function<void()> onNeedsApproval) override;

 private:
  std::shared_ptr<HostClient> host_;
  fs::path bundled_;
};

}  // namespace klv::platform
