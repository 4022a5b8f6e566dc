#pragma once

#include "apps/desktop/model/network/net_names.h"
#include "apps/desktop/model/network/net_summary.h"
#include "apps/desktop/model/network/store_records.h"

// Its keys are only ever shown, and its times lie a fixed while from now.

namespace klv::app::Snapshot {

/// From a range that is reserved for documentation.
inline constexpr const char* publicAddress = "203.0.113.10";

struct SampleNetwork {
  struct Node {
    QString name = "node1";
    QString country = "US";
    QString timeZone = "America/Los_Angeles";
    /// The first two octets of the network's addresses.
    QString net = "10.42";
  };

  bool admin = true;
  QString name = "Home";
  QString idByte = "ab";
  Node node;
};

/// One server, three people, four devices and two invites, decoded like a reply of the core.
NetSummary previewNetwork(const SampleNetwork& sample = {});
NetNames previewNames(const NetSummary& summary);

InviteResult sampleInvite();
Recovery sampleRecovery();
ServedNetwork ownServedNetwork(const NetSummary& own);
/// Somebody else's network on a shared server.
ServedNetwork sampleServedNetwork();
/// A code that was just made for `server`.
ShareResult sampleShare(const NetSummary::Node& server);
/// A real share code, of a server in Germany. Absent if the core cannot make one.
std::optional<QString> sampleShareCode();

}  // namespace klv::app::Snapshot
