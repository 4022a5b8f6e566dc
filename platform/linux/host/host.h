#pragma once

#include <map>
#include <set>

#include "platform/linux/host/conntrack.h"
#include "platform/linux/host/echo_relay.h"
#include "platform/linux/host/run_host.h"
#include "platform/linux/host/supervisor.h"

namespace klv::platform {

/// Serves the apps of the users who approved the extension.
class Host {
 public:
  /// `listener` is a listening socket that does not block.
  Host(EventLoop& loop, const HostOptions& options, std::string version, UniqueFd listener,
       SystemNetwork network);

  void pathChanged() { supervisor_.pathChanged(); }
  /// Stops the tunnel, and then the loop.
  void shutDown(bool keepLock);

 private:
  /// Where a reply goes. The client may have left by then.
  struct Caller {
    uint64_t client;
    uint32_t request;
  };

  void accept();
  /// The user of an admitted client.
  std::optional<uid_t> admits(int socket) const;
  Result<> dispatch(uint64_t client, ByteView frame);
  void stateChanged();

  /// Each calls `reply` once, now or later.
  void handle(Caller caller, const LoadProfile&);
  void handle(Caller caller, const SaveProfile& request);
  void handle(Caller caller, const StartTunnel&);
  void handle(Caller caller, const StopTunnel&);
  void handle(Caller caller, const SendProviderMessage& request);
  void handle(Caller caller, const SuspendTunnel&);
  void handle(Caller caller, const OpenEchoSocket& request);
  void handle(Caller caller, const OpenListener& request);
  void handle(Caller caller, const ListUdpFlows&);
  void handle(Caller caller, const WatchNewFlows&);

  void tellOfNewFlows(std::span<const NewFlow> flows);
  /// A client that has gone, if any; connection tracking is heard no more once no client watches.
  void forget(std::optional<uint64_t> client);

  void passSocket(Caller caller, const std::function<Result<UniqueFd>(const TunDevice&)>& open);
  /// Gives the app's end.
  Result<UniqueFd> relayEchoes(const TunDevice& device, Ipv4 peer);

  /// `answer` is the request's `Answer`, encoded.
  void reply(Caller caller, Result<Bytes> answer, UniqueFd descriptor = {});

  EventLoop& loop_;
  std::vector<uid_t> owners_;
  std::string version_;
  UniqueFd listener_;
  std::optional<EventLoop::Watch> listening_;
  std::map<uint64_t, WatchedChannel> clients_;
  uint64_t nextClient_ = 0;
  /// By the descriptor of our end.
  std::map<int, EchoRelay> echoRelays_;
  std::map<uint64_t, uid_t> clientUsers_;
  /// Connection tracking is heard only while some client watches.
  std::set<uint64_t> flowWatchers_;
  std::optional<NewFlowEvents> newFlows_;
  std::optional<EventLoop::Watch> watchingFlows_;
  Supervisor supervisor_;
};

}  // namespace klv::platform
