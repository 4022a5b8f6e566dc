#pragma once

#include "apps/desktop/pages/common/net_context.h"

namespace klv::app {

View invitesPage(const NetContext& context);

/// For one more device of the person with the id `user`, or for somebody new.
View newInvitePage(const NetContext& context, const std::optional<QString>& user);

/// The section that shows the store's last invite, if there is one. The store forgets it when this leaves the
/// screen.
View inviteResultCard(const NetContext& context);

}  // namespace klv::app
