#pragma once

#include "platform/provider/provider.h"

namespace klv::platform {

using ProviderFactory = std::function<std::unique_ptr<Provider>(ProviderSystem&)>;

/// The whole life of the process that the host starts with `providerCommand`.
Result<> runProvider(const ProviderFactory& makeProvider);

}  // namespace klv::platform
