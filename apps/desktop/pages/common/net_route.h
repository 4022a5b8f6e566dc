#pragma once

#include <QString>
#include <optional>

namespace klv::app {

/// Names one page of a network.
struct NetRoute {
  enum Kind {
    overview,
    people,
    /// Of a person's id.
    user,
    invites,
    /// Of the id of the person who gets one more device; of nothing for a new person.
    newInvite,
    nodes,
    /// Of a server's key.
    node,
    addServer,
    addCurrentServer,
    addShared,
    settings,
    recovery,
    adminRequest,
    approveAdmin,
    /// Of an admin's key.
    removeAdmin,
    domains,
    /// Of a name without ".internal"; of nothing for a new one.
    editName,
  };

  NetRoute(Kind page = overview, std::optional<QString> of = std::nullopt)
      : kind(page), payload(std::move(of)) {}

  Kind kind;
  std::optional<QString> payload;

  /// Different for different routes.
  QString text() const { return QString::number(kind) + (payload ? ":" + *payload : QString()); }

  bool operator==(const NetRoute&) const = default;
};

}  // namespace klv::app
