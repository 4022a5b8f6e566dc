#pragma once

#include <map>

#include "platform/provider/provider.h"

namespace klv::tunnel::testing {

/// The test plays the network through `observer`.
struct FakeConnection final : platform::TlsConnection {
  FakeConnection(platform::TlsParameters given, platform::TlsObserver& told)
      : parameters(std::move(given)), observer(told) {}

  void send(ByteView bytes) override { sent += text_of(bytes); }
  void waitForRoom() override {}
  std::optional<std::string> interfaceName() const override { return "eth0"; }
  void cancel() override { cancelled = true; }

  platform::TlsParameters parameters;
  platform::TlsObserver& observer;
  std::string sent;
  bool cancelled = false;
};

/// Its time passes, and its work runs, only when the test says.
class ManualQueue final : public platform::NetworkQueue {
 public:
  void async(Work work) override { asyncAfter({}, std::move(work)); }
  void asyncAfter(std::chrono::milliseconds delay, Work work) override {
    queued_.emplace(now_ + delay, std::move(work));
  }
  void sync(Work work) override {
    async(std::move(work));
    advance({});
  }
  std::shared_ptr<platform::TlsConnection> connect(platform::TlsParameters parameters,
                                                   platform::TlsObserver& observer) override {
    return connections.emplace_back(std::make_shared<FakeConnection>(std::move(parameters), observer));
  }

  void advance(std::chrono::milliseconds by) {
    const auto until = now_ + by;
    while (!queued_.empty() && queued_.begin()->first <= until) {
      auto due = queued_.extract(queued_.begin());
      now_ = due.key();
      due.mapped()();
    }
    now_ = until;
  }

  std::vector<std::shared_ptr<FakeConnection>> connections;

 private:
  std::chrono::milliseconds now_{};
  std::multimap<std::chrono::milliseconds, Work> queued_;
};

struct FakeSystem final : platform::ProviderSystem, platform::PacketFlow {
  using Lookup = std::function<void(std::vector<std::string>)>;

  platform::SerialQueue& queue() override { return mainQueue; }
  PacketFlow& packetFlow() override { return *this; }
  void setReasserting(bool value) override { reasserting.push_back(value); }
  std::vector<platform::InterfaceAddress> interfaceAddresses() override { return interfaces; }
  void resolve(std::vector<std::string>, Lookup done) override { lookups.push_back(std::move(done)); }
  Result<std::unique_ptr<platform::NetworkQueue>> makeNetworkQueue() override {
    return std::make_unique<ManualQueue>();
  }
  Result<> setTunnelNetworkSettings(const platform::NetworkSettings& settings) override {
    if (!Ipv4::parse(settings.ipv4.address)) return fail("bad address");
    applied.push_back(settings);
    return {};
  }

  void startReading(platform::PacketSink given) override { sink = std::move(given); }
  void stopReading() override { sink = nullptr; }
  void writePackets(platform::PacketBatch) override {}

  ManualQueue mainQueue;
  platform::PacketSink sink;
  std::vector<platform::InterfaceAddress> interfaces;
  std::vector<platform::NetworkSettings> applied;
  std::vector<bool> reasserting;
  std::vector<Lookup> lookups;
};

}  // namespace klv::tunnel::testing
