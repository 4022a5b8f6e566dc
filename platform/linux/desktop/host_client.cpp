/*
 * Turns requests to the host into coroutines over one non-blocking exchange of frames. A request
 * connects if need be, sends a frame with a fresh id and suspends; the read notifier later decodes
 * the reply and resumes the caller with that id. A lost connection fails every waiting call, and a
 * timer then tries to connect again each second. The host's welcome and state messages update the
 * version and state kept here, and call the change handlers.
 */
#include "platform/linux/desktop/host_client.h"

#include <tuple>

#include "core/base/overloaded.h"

namespace klv::platform {

using namespace std::chrono_literals;

constexpr std::string_view hostGone = "The tunnel extension is not running";

HostClient::HostClient(fs::path socket) : socket_(std::move(socket)) {
  QObject::connect(&readable_, &QSocketNotifier::activated, [this] { receive(); });
  // The notifier fires for as long as the socket can take data, so it stays on only while
  // something is left to send.
  QObject::connect(&writable_, &QSocketNotifier::activated,
                   [this] { writable_.setEnabled(channel_->flush() && channel_->wantsToWrite()); });
  retry_.setInterval(1s);
  // A failed attempt sets the next one itself.
  retry_.callOnTimeout([this] { std::ignore = connect(); });
}

// Waiting callers are resumed with an error while the members still exist.
HostClient::~HostClient() { close(hostGone); }

template <class Asked>
QCoro::Task<Result<typename Asked::Answer>> HostClient::ask(
    Asked request, std::optional<std::chrono::milliseconds> patience) {
  KLV_CO_TRY(connect());
  const uint32_t id = ++lastId_;
  KLV_CO_TRY(channel_->send(encode(Request{id, std::move(request)})));
  writable_.setEnabled(channel_->wantsToWrite());

  Call call;
  // The map points into this coroutine's frame, which stays in place while it is suspended.
  // Whoever resumes it must take the entry out of the map first, since the frame may be gone
  // afterwards.
  calls_[id] = &call;
  // The retry timer stands for this client's life: no deadline outlives it.
  if (patience) QTimer::singleShot(*patience, &retry_, [this, id] { giveUp(id); });
  co_await call;
  co_return call.reply.answerTo<Asked>();
}

template <class Asked>
QCoro::Task<Result<>> HostClient::order(Asked request) {
  const Result<Nothing> done = co_await ask(std::move(request));
  co_return done ? Result<>() : fail(done.error());
}

QCoro::Task<std::optional<std::string>> HostClient::version() {
  // The welcome comes before any reply.
  const auto answered = co_await load();
  co_return answered ? version_ : std::nullopt;
}

QCoro::Task<Result<std::optional<Profile>>> HostClient::load() { return ask(LoadProfile{}); }
QCoro::Task<Result<>> HostClient::save(Profile profile) { return order(SaveProfile{std::move(profile)}); }
QCoro::Task<Result<>> HostClient::start() { return order(StartTunnel{}); }
QCoro::Task<Result<>> HostClient::stop() { return order(StopTunnel{}); }
QCoro::Task<Result<>> HostClient::suspend() { return order(SuspendTunnel{}); }

QCoro::Task<Result<std::string>> HostClient::sendProviderMessage(
    std::string message, std::optional<std::chrono::milliseconds> patience) {
  return ask(SendProviderMessage{std::move(message)}, patience);
}

Result<> HostClient::connect() {
  if (channel_) return {};
  Result<Channel> channel = Channel::connect(socket_);
  if (!channel) {
    // Each failure starts the interval anew, whether a request or the timer made the attempt.
    retry_.start();
    return fail("{}", hostGone);
  }
  retry_.stop();
  channel_.emplace(std::move(*channel));
  readable_.setSocket(channel_->fd());
  writable_.setSocket(channel_->fd());
  readable_.setEnabled(true);
  return {};
}

void HostClient::receive() {
  // Reads until no whole frame is left. Handling a message can close the channel, so it is tested
  // again each time round.
  while (channel_) {
    const Result<std::optional<Frame>> frame = channel_->receive();
    if (!frame) {
      // Started before the callers are resumed: one that asks again may connect at once, and that
      // has to stop the timer.
      retry_.start();
      return lose(hostGone);
    }
    if (!*frame) return;
    // A newer host may know messages that this app does not.
    if (auto message = decode<HostMessage>((*frame)->bytes)) handle(std::move(*message));
  }
}

void HostClient::handle(HostMessage message) {
  std::visit(Overloaded{
                 [&](Welcome& welcome) {
                   version_ = std::move(welcome.version);
                   setState(std::move(welcome.state));
                   if (onHostChange) onHostChange();
                 },
                 [&](NotApproved) { lose("The tunnel extension has not been allowed for this user"); },
                 [&](TunnelState& state) { setState(std::move(state)); },
                 [&](Reply& reply) {
                   // Taken out before the resume, as the caller may finish or make new calls while
                   // it runs.
                   const auto entry = calls_.extract(reply.id);
                   if (entry.empty()) return;
                   entry.mapped()->reply = std::move(reply);
                   entry.mapped()->caller.resume();
                 },
                 // Only a connection that asked for them hears of flows.
                 [](NewFlows&) {},
             },
             message);
}

void HostClient::giveUp(uint32_t id) {
  const auto entry = calls_.extract(id);
  // The timer also fires for calls that were answered in time, and these are no longer in the map.
  if (entry.empty()) return;
  entry.mapped()->reply.error = "The tunnel does not answer";
  entry.mapped()->caller.resume();
}

void HostClient::setState(TunnelState state) {
  // The new state is stored before the handler runs, so the handler reads it through state(). An
  // equal state calls nothing.
  if (std::exchange(state_, state) != state && onStateChange) onStateChange();
}

void HostClient::close(std::string_view reason) {
  readable_.setEnabled(false);
  writable_.setEnabled(false);
  channel_.reset();
  // The channel is already gone and the map already emptied, so a resumed caller that asks again
  // opens a new connection and adds its call to a fresh map.
  for (const auto& [id, call] : std::exchange(calls_, {})) {
    call->reply.error = reason;
    call->caller.resume();
  }
}

void HostClient::lose(std::string_view reason) {
  const bool wasWelcomed = std::exchange(version_, std::nullopt).has_value();
  close(reason);
  // A connection that was never welcomed had shown no version or state, so only its waiting calls
  // need to hear of the loss.
  if (!wasWelcomed) return;
  if (state_.status != TunnelStatus::invalid && state_.status != TunnelStatus::disconnected) {
    // The provider ends with its host. The lock does not.
    setState({.status = TunnelStatus::disconnected,
              .disconnectError = std::string(reason),
              .locked = state_.locked});
  }
  if (onHostChange) onHostChange();
}

}  // namespace klv::platform
