#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "core/base/unix_time.h"

namespace klv::app {

class FieldReader;

/// A read-only picture of one network, as the core's "summary" gives it. A guest's has no invites, people or
/// admins, and little of each device. Keys are in base64, and a role is "member" or "guest".
struct NetSummary {
  struct Node {
    QString key;
    QString name;
    /// Inside the network.
    QString ip;
    QStringList endpoints;
    std::optional<QString> country;
    std::optional<QString> timeZone;
    bool exit = false;
    std::optional<QString> pool;

    QString flag() const;
    /// Of the first endpoint.
    QString host() const;

    void readFrom(FieldReader& read);
    bool operator==(const Node&) const = default;
  };

  struct Device {
    QString key;
    QString name;
    QString ip;
    std::optional<QString> ipv6;
    std::optional<QString> wg;
    std::optional<QString> userID;
    /// The person's name.
    std::optional<QString> user;
    QString role;
    /// The name of the server that it joined through.
    std::optional<QString> via;
    std::optional<UnixTime> added;
    bool me = false;

    QString wgShort() const;

    void readFrom(FieldReader& read);
    bool operator==(const Device&) const = default;
  };

  struct User {
    QString id;
    QString name;
    int devices = 0;
    QString role;
    bool me = false;

    void readFrom(FieldReader& read);
    bool operator==(const User&) const = default;
  };

  struct Admin {
    QString key;
    bool me = false;

    void readFrom(FieldReader& read);
    bool operator==(const Admin&) const = default;
  };

  struct Settings {
    QStringList dns;
    /// "udp" and "tls", in the order of preference.
    QStringList transports;
    /// One element for each line.
    QStringList obfuscation;

    void readFrom(FieldReader& read);
    bool operator==(const Settings&) const = default;
  };

  struct Invite {
    QString id;
    QString role;
    UnixTime expires = 0;
    int uses = 0;
    int used = 0;
    bool revoked = false;
    bool active = false;
    /// These four hold names, not keys.
    std::optional<QString> node;
    std::optional<QString> user;
    std::optional<QStringList> exits;
    std::optional<QStringList> reach;
    std::optional<UnixTime> created;

    int usesLeft() const { return std::max(uses - used, 0); }

    void readFrom(FieldReader& read);
    bool operator==(const Invite&) const = default;
  };

  QString networkID;
  QString name;
  QString subnet;
  UnixTime lastChange = 0;
  std::vector<Node> nodes;
  std::vector<Device> devices;
  std::vector<Invite> invites;
  std::vector<User> users;
  std::vector<Admin> admins;
  Settings settings;
  /// This machine holds an admin key that the network accepts.
  bool iAmAdmin = false;
  bool hasSettings = false;
  /// False for a guest's partial copy.
  bool full = false;

  std::vector<Device> devicesOf(const User& user) const;
  std::optional<Device> myDevice() const;
  std::optional<User> myUser() const;
  /// "Admin", "Guest" or "Member", in English.
  QString myRole() const;

  std::optional<Node> node(const QString& key) const;
  std::optional<Device> device(const QString& key) const;
  std::optional<User> user(const QString& id) const;
  std::optional<Invite> invite(const QString& id) const;

  void readFrom(FieldReader& read);
  bool operator==(const NetSummary&) const = default;
};

}  // namespace klv::app
