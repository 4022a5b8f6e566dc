#pragma once

#include <atomic>
#include <condition_variable>

#include "apps/tunnel/bypass.h"
#include "apps/tunnel/local_net.h"
#include "apps/tunnel/system_tls_link.h"
#include "platform/provider/logger.h"

namespace klv::tunnel {

/// The extension's one provider. Starting, stopping, the app's messages and every change of settings run on
/// the system's one queue, each to its end, so none overlaps another. Only packets and the engine's callbacks
/// come on other threads.
class PacketTunnelProvider final : public platform::Provider {
 public:
  explicit PacketTunnelProvider(platform::ProviderSystem& system) : system_(system) {}

  Result<> startTunnel(const platform::StartParameters& parameters) override;
  void stopTunnel(platform::StopReason reason) override;
  void handleAppMessage(std::string_view message, const ReplyHandler& reply) override;
  void defaultPathChanged() override;

 private:
  static constexpr platform::Logger log{"tunnel"};
  static constexpr std::string_view tlsFieldsNeeded =
      "TLS needs TlsEndpoint, TlsServerName and TlsPin in the config";

  /// A configuration text with what was read from it, which change together.
  struct Setup {
    std::string config;
    TunnelFields fields;
    std::string remoteHost;

    /// Fails with the sentence that is given for each fault.
    static Result<Setup> read(std::string config, uint8_t transport, std::string_view ifInvalid,
                              std::string_view ifWithoutTLS);
  };

  Result<> applySettings();

  // engine_binding.cpp
  Result<> startCore(uint8_t transport);
  void stopCore();
  void send(platform::PacketBatch batch);
  static void writePackets(void* context, const uint8_t* const* packets, const size_t* lengths, size_t count);
  static void streamBytes(void* context, uint64_t stream, const uint8_t* bytes, size_t length);
  static void logLine(void* context, int32_t level, const char* text);

  // app_messages.cpp
  void setNames(std::string table);
  std::string status() const;

  // reconfiguration.cpp
  Result<> switchTransport(uint8_t transport);
  void reloadConfig(std::string config, uint8_t transport, const std::function<void(Result<>)>& done);

  // split_tunnelling.cpp
  void setBypass(std::vector<std::string> rules);
  void setCoreBypass(klv_tunnel* tunnel);
  void resolveBypassDomains();
  void learnBypass(uint64_t domainList, std::span<const std::string> addresses);
  void scheduleSettingsUpdate();
  static void bypassLearnedCallback(void* context, const char* addresses);

  platform::ProviderSystem& system_;

  /// From the start until the stop.
  std::optional<Setup> setup_;
  uint8_t transport_ = 0;
  std::vector<LocalNet> localNets_;
  std::string namesTable_;
  Bypass bypass_;
  /// Numbers the lists of bypass domains, so that what was found for an earlier one can be told.
  std::atomic<uint64_t> domainList_ = 0;
  bool bypassApplyPending_ = false;

  /// The queue alone writes `tunnel_` and `link_`, under the lock, so it may read them without. No call is
  /// made while the lock is held.
  std::mutex lock_;
  klv_tunnel* tunnel_ = nullptr;
  std::unique_ptr<SystemTLSLink> link_;
  /// A batch is on its way into the engine, which must not be freed under it.
  bool sending_ = false;
  std::condition_variable sent_;
};

}  // namespace klv::tunnel
