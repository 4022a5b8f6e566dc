#include "platform/linux/host/supervisor.h"

#include <algorithm>

#include "platform/linux/host/host_log.h"

namespace klv::platform {
namespace {

constexpr std::chrono::milliseconds shortestRetry(250), longestRetry(30'000);
/// A tunnel that lasted this many seconds was sound, so the delays begin afresh.
constexpr UnixTime soundRun = 10;

}  // namespace

Supervisor::Supervisor(EventLoop& loop, SystemNetwork network, const fs::path& stateFolder,
                       std::function<void()> onChange)
    : loop_(loop),
      network_(std::move(network)),
      store_(stateFolder),
      onChange_(std::move(onChange)),
      retry_(loop) {}

void Supervisor::resume() {
  logFailure(network_.takeDown());
  lockIsOwed_ = network_.isLocked();
  if (lockIsOwed_) {
    disconnectError_ = "The tunnel ended unexpectedly";
    logFailure(network_.lock(profile() && profile()->excludeLocalNetworks));
  }
  if (profile() && profile()->isOnDemandEnabled) logFailure(start());
  publish();
}

Result<> Supervisor::save(const Profile& profile) {
  const Result<> saved = store_.save(profile);
  publish();
  return saved;
}

Result<> Supervisor::start() {
  if (!profile()) return fail("No VPN profile is saved");
  // A start on demand may have got in just before the app saved what it is asking for now.
  if (provider_ && !stopping_ && launched_ != *profile()) stop(StopReason::userInitiated, /*keepLock=*/true);
  wanted_ = true;
  if (provider_) return {};
  retryDelay_ = {};
  connect();
  return {};
}

void Supervisor::stop(StopReason reason, bool keepLock) {
  wanted_ = false;
  lockIsOwed_ = keepLock && network_.isLocked();
  retry_.cancel();
  disconnectError_.reset();
  if (provider_) {
    stopping_ = true;
    provider_->stop(reason);
  } else if (!lockIsOwed_) {
    logFailure(network_.unlock());
  }
  publish();
}

void Supervisor::send(const SendProviderMessage& message, ProviderProcess::AnswerHandler onAnswer) {
  if (!provider_) return onAnswer(fail("The tunnel is not running"));
  provider_->send(message, std::move(onAnswer));
}

void Supervisor::pathChanged() {
  logFailure(network_.refresh());
  if (provider_) provider_->pathChanged({network_.uplinkNameServers()});
}

void Supervisor::connect() {
  retry_.cancel();
  disconnectError_.reset();
  if (const auto launched = launch(*profile()); !launched) return ended(launched.error());
  publish();
}

Result<> Supervisor::launch(const Profile& profile) {
  KLV_TRY(profile.includeAllNetworks ? network_.lock(profile.excludeLocalNetworks) : network_.unlock());
  device_ = KLV_TRY(TunDevice::create("kalvoren%d"));
  KLV_TRY(network_.attach(device_->name, device_->index));

  ProviderProcess::Handlers handlers{.applySettings = [this](const NetworkSettings& settings) -> Result<> {
                                       KLV_TRY(network_.apply(settings));
                                       // Now the tunnel's DNS servers are known, and they are to be asked
                                       // only through it.
                                       provider_->pathChanged({network_.uplinkNameServers()});
                                       return {};
                                     },
                                     .changed =
                                         [this] {
                                           if (provider_->hasStarted() && !connectedDate_)
                                             connectedDate_ = unix_now();
                                           publish();
                                         },
                                     .ended = [this](const Error& reason) { ended(reason); }};
  provider_ = KLV_TRY(with_context(ProviderProcess::spawn(loop_, device_->fd.get(), std::move(handlers)),
                                   "start the provider"));
  provider_->pathChanged({network_.uplinkNameServers()});
  provider_->start(profile.providerConfiguration);
  launched_ = profile;
  return {};
}

void Supervisor::ended(const Error& reason) {
  const bool wasAsked = std::exchange(stopping_, false);
  const auto connectedDate = std::exchange(connectedDate_, std::nullopt);
  provider_.reset();
  logFailure(network_.takeDown());
  device_.reset();

  lockIsOwed_ = network_.isLocked() && (lockIsOwed_ || (!wasAsked && (connectedDate || connectsOnDemand())));
  if (!lockIsOwed_) logFailure(network_.unlock());
  if (!wasAsked) {
    hostLog.error("{}", reason);
    disconnectError_ = reason.message;
  }
  publish();

  if (connectedDate && unix_now() >= *connectedDate + soundRun) retryDelay_ = {};
  if (wasAsked && wanted_) return connect();
  if (connectsOnDemand()) connectOnDemandLater();
}

void Supervisor::connectOnDemandLater() {
  retryDelay_ = std::clamp(2 * retryDelay_, shortestRetry, longestRetry);
  retry_.start(retryDelay_, [this] {
    if (connectsOnDemand()) connect();
  });
}

TunnelStatus Supervisor::status() const {
  if (!provider_) return profile() ? TunnelStatus::disconnected : TunnelStatus::invalid;
  if (stopping_) return TunnelStatus::disconnecting;
  if (!provider_->hasStarted()) return TunnelStatus::connecting;
  return provider_->isReasserting() ? TunnelStatus::reasserting : TunnelStatus::connected;
}

void Supervisor::publish() {
  const TunnelState now{status(), connectedDate_, disconnectError_, network_.isLocked()};
  if (std::exchange(state_, now) != now) onChange_();
}

}  // namespace klv::platform
