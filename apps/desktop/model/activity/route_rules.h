#pragma once

#include "apps/desktop/model/activity/activity_app.h"
#include "platform/desktop/socket_table.h"

namespace klv::app {

using platform::RawConnection;

/// What a socket's route depends on besides the socket, at the time of one sample.
struct Routing {
  /// Ours, while it is up.
  std::optional<QString> tunnelInterface;
  bool hasBypassRules = false;
};

/// Nothing for a socket whose packets do not leave this machine.
std::optional<ActivityRoute> classify(const RawConnection& socket, const Routing& routing);

/// Private, link-local, loopback or multicast.
bool isLocalAddress(const QString& address);

bool isUnconnected(const RawConnection& socket);

/// Folds the sockets without a peer into one record for each process, protocol and local address, behind the
/// others. Such a record has the remote "*" and the largest of its members' counts.
std::vector<RawConnection> mergeUnconnected(const std::vector<RawConnection>& sockets,
                                            const std::optional<QString>& tunnelInterface);

}  // namespace klv::app
