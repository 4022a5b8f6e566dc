#pragma once

#include <QMap>
#include <QProperty>

#include <QCoro/Task>

#include "apps/desktop/model/network/net_names.h"
#include "apps/desktop/support/clock.h"
#include "platform/desktop/desktop.h"

namespace klv::app {

class TunnelController;

/// Makes the names that point to this machine reachable from the network's other devices. It listens on the
/// tunnel's device alone, since anywhere else a peer's address could be forged, and so only while that is up.
class NameForwarder {
 public:
  static constexpr auto checkInterval = 10s;

  struct Status {
    enum Kind { appDown, inactive, serving };

    Kind kind = inactive;
    /// Of `appDown`: the local port on which nothing answers.
    int port = 0;
    /// Of `inactive`.
    QString reason;

    /// Of a name whose network the tunnel is not carrying.
    static Status waitingForTunnel();

    QString text() const;
    bool operator==(const Status&) const = default;
  };

  /// All three must outlive the forwarder.
  NameForwarder(const platform::Desktop& desktop, Clock& clock, TunnelController& tunnel);
  ~NameForwarder();

  /// By name, for the network that drives the tunnel. A name is missing until it has been checked.
  QProperty<QMap<QString, Status>> status;

  /// What this machine has to serve, and its address in that network. It holds at once, also for the
  /// connections that are open.
  void update(const std::vector<NetNames::Serve>& serve, const std::optional<QString>& meshIPv4);

 private:
  struct Session;

  /// The tunnel is up, with the mesh address.
  bool isReachable() const;
  void rebuild();
  void tick();
  QCoro::Task<> listenOn(uint16_t port);
  QCoro::Task<> probe(NetNames::Serve name);
  std::optional<Status> statusOf(const NetNames::Serve& name) const;
  void publish();

  const platform::Desktop& desktop_;
  Clock& clock_;
  const TunnelController& tunnel_;

  std::vector<NetNames::Serve> serve_;
  std::optional<QString> mesh_;
  std::unique_ptr<Session> session_;
  std::vector<QPropertyNotifier> observers_;
};

}  // namespace klv::app
