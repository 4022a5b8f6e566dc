#pragma once

#include "apps/desktop/pages/common/net_context.h"

namespace klv::app {

View nodesPage(const NetContext& context);
View nodePage(const NetContext& context, const QString& nodeKey);

/// With `fromTunnel` the form starts out describing the server that the tunnel uses now.
View addServerPage(const NetContext& context, bool fromTunnel);
/// Starts with the hub's pending share code.
View addSharedPage(const NetContext& context);

/// Two sections of a server's page.
View serverUseCard(const NetContext& context, Live<NetSummary::Node> node);
View serverSharingCard(const NetContext& context, Live<NetSummary::Node> node);

}  // namespace klv::app
