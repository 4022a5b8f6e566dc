#pragma once

#include <set>
#include <thread>

#include "platform/linux/events/event_loop.h"
#include "platform/provider/tls_connection.h"

namespace klv::platform {

class NetworkThread;
class TlsClient;

/// The machine's way to the network, as the provider's main thread knows it.
struct NetworkPath {
  std::vector<std::string> uplinkNameServers;
  std::set<NetworkThread*> users;
};

/// Made, told of changes and ended on the main thread.
class NetworkThread final : public NetworkQueue {
 public:
  NetworkThread(std::unique_ptr<EventLoop> loop, NetworkPath& path);
  ~NetworkThread() override;

  void pathChanged();

  void async(Work work) override { loop_->async(std::move(work)); }
  void asyncAfter(std::chrono::milliseconds delay, Work work) override {
    loop_->asyncAfter(delay, std::move(work));
  }
  void sync(Work work) override { loop_->sync(std::move(work)); }

  std::shared_ptr<TlsConnection> connect(TlsParameters parameters, TlsObserver& observer) override;

 private:
  std::unique_ptr<EventLoop> loop_;
  NetworkPath& path_;
  /// These two belong to the loop.
  std::vector<std::string> nameServers_;
  std::vector<std::weak_ptr<TlsClient>> connections_;
  std::jthread thread_;
};

}  // namespace klv::platform
