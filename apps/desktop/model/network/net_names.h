#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "core/base/unix_time.h"

class QJsonValue;

namespace klv::app {

class FieldReader;

/// A read-only picture of a network's names under ".internal", as the core's "names" gives it.
struct NetNames {
  struct Port {
    /// What others connect to on the name.
    int publicPort = 0;
    /// Where the service listens on the target.
    int localPort = 0;

    void readFrom(FieldReader& read);
    bool operator==(const Port&) const = default;
  };

  struct Person {
    QString id;
    std::optional<QString> name;

    void readFrom(FieldReader& read);
    bool operator==(const Person&) const = default;
  };

  /// Who may open a name.
  struct Access {
    /// Absent for everyone.
    std::optional<std::vector<Person>> people;

    QString text() const;

    /// Whatever is not a list of people means everyone.
    bool readFrom(const QJsonValue& value);
    bool operator==(const Access&) const = default;
  };

  struct Entry {
    /// Without ".internal".
    QString name;
    /// The key of a device or a server.
    QString target;
    std::optional<QString> targetName;
    bool targetIsMe = false;
    std::optional<bool> targetIsNode;
    std::optional<QString> ip;
    std::vector<Port> ports;
    Access access;
    bool guests = false;
    /// This device may open it.
    bool visible = false;
    std::optional<UnixTime> set;

    QString host() const { return name + ".internal"; }
    /// The local port behind public port 80.
    std::optional<int> webPort() const;

    void readFrom(FieldReader& read);
    bool operator==(const Entry&) const = default;
  };

  /// A name that this machine has to serve.
  struct Serve {
    QString name;
    std::vector<Port> ports;
    /// The addresses of the devices that may open it.
    QStringList allowed;

    void readFrom(FieldReader& read);
    bool operator==(const Serve&) const = default;
  };

  std::vector<Entry> names;
  /// For the tunnel, which answers the names from it.
  QString table;
  std::vector<Serve> serve;
  std::optional<QString> myIPv4;
  std::optional<QString> myIPv6;

  void readFrom(FieldReader& read);
  bool operator==(const NetNames&) const = default;
};

}  // namespace klv::app
