#pragma once

#include "apps/desktop/kit/value.h"
#include "apps/desktop/model/network/network_store.h"
#include "apps/desktop/model/tunnel/config_summary.h"

namespace klv::app {

/// What is typed into the page that adds a server. Copies share the fields.
struct ServerForm {
  enum class AuthKind { key, password };

  kit::State<QString> host;
  kit::State<QString> user{"root"};
  kit::State<QString> port{"22"};
  kit::State<AuthKind> auth{AuthKind::key};
  kit::State<QString> keyPath{defaultKeyPath()};
  kit::State<QString> password;

  kit::State<QString> name;
  kit::State<QString> wgInterface;
  kit::State<QString> country;
  kit::State<QString> timeZone;

  /// Where `prefill` took the values from.
  kit::State<std::optional<QString>> prefilledFrom;
  /// Where the SSH configuration sends `host`, when it is an alias. The alias itself goes to ssh, with all
  /// that its block says.
  kit::State<std::optional<QString>> address;

  /// The usual key file, if the user has one.
  static QString defaultKeyPath();

  /// Takes the login that the user's SSH configuration has for `host`. Says whether it knows that host.
  bool applySSHConfig() const;
  /// Describes the server of that configuration, unless an address has been typed.
  void prefill(const ConfigSummary& config) const;

  /// Enough is filled in to ask the server for its key.
  bool isComplete() const;
  SSHTarget target() const;
  NetworkStore::ServerDetails details() const;
};

}  // namespace klv::app
