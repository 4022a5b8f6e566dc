#pragma once

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

#include "core/base/unix_time.h"

// What a store's operations leave for the pages to show. None of it is ever written to a file.

namespace klv::app {

class FieldReader;

/// The root key of a network that was just created, in its two forms.
struct Recovery {
  QString phrase;
  QString qr;

  bool operator==(const Recovery&) const = default;
};

/// What an invite link says of its network.
struct LinkInfo {
  QString name;
  /// One line for each server.
  QStringList nodes;

  bool operator==(const LinkInfo&) const = default;
};

struct InviteResult {
  QString link;
  /// What whoever joins becomes: "member" or "guest".
  QString role;
  QDateTime expires;
  /// The name of the server that the link leads to.
  QString node;
  bool delivered = false;
  /// Why no server knows the invite yet.
  std::optional<QString> note;

  bool operator==(const InviteResult&) const = default;
};

/// One of the networks that a server carries.
struct ServedNetwork {
  QString networkID;
  QString name;
  int devices = 0;
  std::optional<int> nodes;
  std::optional<UnixTime> since;

  void readFrom(FieldReader& read);
  bool operator==(const ServedNetwork&) const = default;
};

/// A server's answer to which networks it carries.
struct Served {
  using List = std::vector<ServedNetwork>;
  struct Failed {
    QString text;
    bool operator==(const Failed&) const = default;
  };
  /// Somebody else installed the server.
  struct NotOperator {
    bool operator==(const NotOperator&) const = default;
  };

  std::variant<List, Failed, NotOperator> answer;

  bool operator==(const Served&) const = default;
};

struct ShareResult {
  /// The shared server's key.
  QString node;
  QString link;
  QDateTime expires;

  bool operator==(const ShareResult&) const = default;
};

/// What a share code offers.
struct ShareInfo {
  QString nodeKey;
  QString name;
  std::optional<QString> country;
  std::optional<QString> timeZone;
  QStringList endpoints;
  bool exit = false;
  UnixTime expires = 0;
  int uses = 0;
  /// The admin code of the person who installed the server.
  QString operatorCode;
  bool expired = false;

  QString flag() const;
  /// "ABCD-EFGH", for two people to compare.
  QString operatorShort() const;

  void readFrom(FieldReader& read);
  bool operator==(const ShareInfo&) const = default;
};

}  // namespace klv::app
