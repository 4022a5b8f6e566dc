#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/base/result.h"
#include "platform/desktop/applications.h"

namespace klv::platform {

/// What a network interface is. A tunnel may be any VPN's.
enum class LinkKind { ordinary, loopback, tunnel };

/// One TCP or UDP socket of this machine. Addresses are numeric, with no zone, and an IPv4 address is always
/// dotted. What is not known, such as the peer of an unconnected socket, is empty.
struct RawConnection {
  /// Never given to another socket.
  QString key;
  /// Its pid is 0 for another user's socket, which is to say a system service's.
  ProcessId process;
  QString processName;
  /// The socket belongs to the running extension, and carries the tunnel.
  bool isCarrier = false;
  /// "TCP" or "UDP".
  QString proto;
  QString local;
  QString remote;
  /// The remote one.
  QString port;
  /// Where its packets leave, or last left if it has no peer.
  QString interface;
  LinkKind link = LinkKind::ordinary;
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
};

/// Any thread may read it. A read blocks, so the main thread does not.
class SocketTable {
 public:
  enum class Detail {
    /// The user's own connected sockets, with their processes and addresses. Cheap enough to poll.
    peers,
    /// Every socket, with its interface and byte counts too.
    traffic,
  };

  /// Ends when it is dropped.
  struct Watch {
    virtual ~Watch() = default;
  };
  using Senders = std::function<void(std::vector<RawConnection>)>;

  virtual ~SocketTable() = default;

  virtual Result<std::vector<RawConnection>> read(Detail detail) = 0;

  /// The sockets of the user's processes that `among` takes, as they send to a peer for the first time,
  /// unless they are closed before they can be looked up. Each is described as for `peers`, but with that
  /// peer as the remote: an unconnected socket comes once for each peer. Until the watch is dropped, both are
  /// called on a thread of the watch's own. None where this system cannot tell of senders at all.
  virtual std::unique_ptr<Watch> watchSenders(std::function<bool(ProcessId)> /*among*/,
                                              Senders /*onSenders*/) {
    return nullptr;
  }

  /// The name of the tunnel interface that has this IPv4 address.
  virtual std::optional<QString> tunnelHolding(const QString& address) = 0;
};

}  // namespace klv::platform
