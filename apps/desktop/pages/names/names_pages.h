#pragma once

#include "apps/desktop/pages/common/net_context.h"

namespace klv::app {

/// None while the store has not read them.
std::vector<NetNames::Entry> namesOf(const NetworkStore& net);

View domainsPage(const NetContext& context);

/// `existing` is the name to change, without ".internal"; nothing for a new one.
View editNamePage(const NetContext& context, const std::optional<QString>& existing);

}  // namespace klv::app
