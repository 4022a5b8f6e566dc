#pragma once

#include "apps/desktop/pages/common/net_context.h"

namespace klv::app {

/// Creates or joins a network, in a store that has none.
View startPage(const NetContext& context);

View overviewPage(const NetContext& context);
View peoplePage(const NetContext& context);
View userPage(const NetContext& context, const QString& userID);
View netSettingsPage(const NetContext& context);

/// Two sections of the overview.
View internetCard(const NetContext& context, Live<NetSummary> summary);
View removeNetworkCard(const NetContext& context, Live<NetSummary> summary);

/// The summary lists an admin's own person as a member.
inline QString shownRole(const NetSummary::User& user, const NetworkStore& net) {
  return user.me && net.isAdmin() ? "admin" : user.role;
}

}  // namespace klv::app
