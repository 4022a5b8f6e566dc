#pragma once

#include <QUuid>

#include "apps/desktop/model/network/net_names.h"
#include "apps/desktop/model/network/net_summary.h"
#include "core/base/result.h"

namespace klv::app {

/// What the store is asked to set.
struct NameChange {
  QString name;
  QString target;
  std::vector<NetNames::Port> ports;
  /// Absent for everyone.
  std::optional<QStringList> people;
  bool guests = false;
};

/// The name editor's form, as it is typed.
struct NameDraft {
  struct PortPair {
    QString pub;
    QString local;
    QUuid id = QUuid::createUuid();

    bool operator==(const PortPair&) const = default;
  };

  enum class Who { everyone, me, chosen };

  QString name;
  /// The key of a device or a server.
  QString target;
  /// The local port behind public port 80.
  QString web;
  std::vector<PortPair> tcp;
  Who access = Who::everyone;
  /// The ids of the chosen.
  QStringList people;
  bool guests = false;

  static NameDraft load(const NetSummary& summary, const std::optional<NetNames::Entry>& existing);

  /// Fails with the first thing that is wrong. Setting one of `taken` would replace it.
  Result<NameChange> check(const NetSummary& summary, const QStringList& taken) const;

  bool operator==(const NameDraft&) const = default;
};

}  // namespace klv::app
