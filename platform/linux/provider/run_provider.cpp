/*
 * Turns the process into a provider: it gives up root, then runs one event loop that obeys the
 * host's commands and reports back over the same channel. Settings take a second channel, on which
 * the caller waits for the reply, and packets take the tun descriptor. A failed start, an error of
 * the packet flow, a stop command and the loss of the command channel all lead to `stop`, which
 * quits the loop and so lets `runProvider` return.
 */
#include "platform/linux/provider/run_provider.h"

#include <atomic>
#include <csignal>

#include <fcntl.h>
#include <malloc.h>
#include <sys/prctl.h>

#include "core/base/overloaded.h"
#include "platform/linux/events/watched_channel.h"
#include "platform/linux/network/interfaces.h"
#include "platform/linux/provider/lookup.h"
#include "platform/linux/provider/network_thread.h"
#include "platform/linux/provider/privileges.h"
#include "platform/linux/provider/provider_protocol.h"
#include "platform/linux/tun/tun_flow.h"

namespace klv::platform {
namespace {

/// The system as a provider sees it: the host at the other end of the descriptors that it was given.
class HostedSystem final : public ProviderSystem {
 public:
  HostedSystem(EventLoop& loop, const ProviderFactory& makeProvider)
      : loop_(loop),
        commands_(
            loop, UniqueFd(provider_fd::commands), [this](ByteView frame) { return obey(frame); },
            [this](const Error&) { stop(StopReason::hostEnded); }),
        flow_(UniqueFd(provider_fd::tun), [this](Error error) { loop_.async([=, this] { giveUp(error); }); }),
        provider_(makeProvider(*this)) {}

  SerialQueue& queue() override { return loop_; }
  PacketFlow& packetFlow() override { return flow_; }
  std::vector<InterfaceAddress> interfaceAddresses() override { return platform::interfaceAddresses(); }

  Result<> setTunnelNetworkSettings(const NetworkSettings& settings) override {
    KLV_TRY(settings_.send(encode(settings)));
    const auto frame = KLV_TRY(settings_.receive());
    const auto error = KLV_TRY(decode<Reply>(frame.value().bytes)).error;
    return error ? fail("{}", *error) : Result<>();
  }

  void setReasserting(bool reasserting) override {
    // The report reads the flag when it runs, not when it is queued: true and then false, set
    // quickly from another thread, may be told as false twice.
    reasserting_ = reasserting;
    // A switch holds the queue, and the app must hear of it while it lasts.
    const auto report = [this] { tell(ProviderReasserting{reasserting_}); };
    std::this_thread::get_id() == queueThread_ ? report() : loop_.async(report);
  }

  void resolve(std::vector<std::string> names, std::function<void(std::vector<std::string>)> done) override {
    lookups_.start(
        [names = std::move(names)] {
          std::vector<std::string> all;
          for (const std::string& name : names) {
            // A name that fails is left out. The list may end up empty but is never an error, so
            // `done` can unwrap it unchecked.
            if (const auto found = lookUpInsideTunnel(name))
              all.insert(all.end(), found->begin(), found->end());
          }
          return all;
        },
        [done = std::move(done)](LookupResult all) { done(*std::move(all)); });
  }

  Result<std::unique_ptr<NetworkQueue>> makeNetworkQueue() override {
    return std::make_unique<NetworkThread>(KLV_TRY(EventLoop::make()), path_);
  }

 private:
  Result<> obey(ByteView frame) {
    const auto command = KLV_TRY(decode<ToProvider>(frame));
    if (stopped_) return {};
    std::visit(Overloaded{[&](const PathChanged& change) { pathChanged(change); },
                          [&](const StartParameters& parameters) { start(parameters); },
                          [&](const SendProviderMessage& sent) { pass(sent.message); },
                          [&](StopReason reason) { stop(reason); }},
               command);
    return {};
  }

  void start(const StartParameters& parameters) {
    const auto started = provider_->startTunnel(parameters);
    started ? tell(ProviderStarted()) : giveUp(started.error());
  }

  void pass(std::string_view message) {
    provider_->handleAppMessage(message,
                                [this](std::string answer) { tell(ProviderAnswer{std::move(answer)}); });
  }

  void pathChanged(const PathChanged& change) {
    path_.uplinkNameServers = change.uplinkNameServers;
    // The threads come first, so that work which the provider queues on them in response finds the
    // new servers.
    for (NetworkThread* user : path_.users) user->pathChanged();
    provider_->defaultPathChanged();
  }

  void giveUp(const Error& reason) {
    tell(ProviderFailed{reason.message});
    stop(StopReason::none);
  }

  void stop(StopReason reason) {
    // Only the first reason reaches the provider. When the host sends a stop and then closes the
    // channel, `hostEnded` is ignored.
    if (std::exchange(stopped_, true)) return;
    provider_->stopTunnel(reason);
    loop_.quit();
  }

  void tell(const FromProvider& message) { commands_.send(message); }

  EventLoop& loop_;
  // Holds only if the system is made on the thread that later runs the loop, as `runProvider`
  // does.
  const std::thread::id queueThread_ = std::this_thread::get_id();
  WatchedChannel commands_;
  Channel settings_{UniqueFd(provider_fd::settings)};
  TunFlow flow_;
  Lookups lookups_{loop_};
  NetworkPath path_;
  std::atomic<bool> reasserting_ = false;
  bool stopped_ = false;
  // Comes last, so that it is made after everything it may call and destroyed before it. Its
  // network threads still remove themselves from `path_` as they end.
  std::unique_ptr<Provider> provider_;
};

}  // namespace

Result<> runProvider(const ProviderFactory& makeProvider) {
  // Its threads hardly allocate once it runs, so memory that each would keep apart for itself is wasted.
  ::mallopt(M_ARENA_MAX, 1);
  // Must run before anything opens a descriptor, which could be given this very number.
  if (::fcntl(provider_fd::tun, F_GETFD) < 0) return fail("only the host starts a provider");
  std::signal(SIGPIPE, SIG_IGN);
  ::prctl(PR_SET_NAME, "klv-provider");
  if (const auto became = becomeProviderUser(); !became) {
    // No loop watches the channel yet, so it is opened for this one message. Once the host has
    // been told, the failure counts as handled, and only a failed send is returned.
    return Channel(UniqueFd(provider_fd::commands))
        .send(encode(FromProvider(ProviderFailed{became.error().message})));
  }

  const auto loop = KLV_TRY(EventLoop::make());
  HostedSystem system(*loop, makeProvider);
  loop->run();
  return {};
}

}  // namespace klv::platform
