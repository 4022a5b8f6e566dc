#include "platform/linux/desktop/sender_watch.h"

#include <poll.h>
#include <sys/eventfd.h>

#include "platform/host/channel.h"
#include "platform/host/protocol.h"

namespace klv::platform {
namespace {

/// The flows that the host has told of since the last call. Fails when the watch is over: the host has gone,
/// does not admit this user or cannot tell of flows.
Result<std::vector<NewFlow>> receiveFlows(Channel& channel) {
  std::vector<NewFlow> flows;
  for (;;) {
    std::optional<Frame> frame = KLV_TRY(channel.receive());
    if (!frame) return flows;
    // A newer host may know messages that this app does not.
    Result<HostMessage> message = decode<HostMessage>(frame->bytes);
    if (!message) continue;
    if (std::holds_alternative<NotApproved>(*message))
      return fail("the tunnel extension does not admit this user");
    if (const auto* reply = std::get_if<Reply>(&*message)) KLV_TRY(reply->answerTo<WatchNewFlows>());
    if (auto* begun = std::get_if<NewFlows>(&*message)) {
      flows.insert(flows.end(), begun->flows.begin(), begun->flows.end());
    }
  }
}

/// Until `stop` is readable or the watch is over.
void serve(int stop, const SenderWatch::Resolve& resolve, const SocketTable::Senders& onSenders) {
  Result<Channel> channel = Channel::connect(hostSocketPath);
  if (!channel || !channel->send(encode(Request{.body = WatchNewFlows{}}))) return;
  std::array<pollfd, 2> ready{pollfd{.fd = channel->fd()}, pollfd{.fd = stop, .events = POLLIN}};
  for (;;) {
    ready[0].events = static_cast<short>(POLLIN | (channel->wantsToWrite() ? POLLOUT : 0));
    if (TEMP_FAILURE_RETRY(::poll(ready.data(), ready.size(), -1)) < 0 || ready[1].revents != 0) return;
    if (!channel->flush()) return;
    // All that has come is looked up at once, so that a burst lists the sockets once.
    const Result<std::vector<NewFlow>> flows = receiveFlows(*channel);
    if (!flows) return;
    if (flows->empty()) continue;
    std::vector<RawConnection> senders = resolve(*flows);
    if (!senders.empty()) onSenders(std::move(senders));
  }
}

}  // namespace

std::unique_ptr<SenderWatch> SenderWatch::start(Resolve resolve, SocketTable::Senders onSenders) {
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
  if (!stop) return nullptr;
  std::jthread thread([stop = stop.get(), resolve = std::move(resolve), onSenders = std::move(onSenders)] {
    serve(stop, resolve, onSenders);
  });
  return std::unique_ptr<SenderWatch>(new SenderWatch(std::move(stop), std::move(thread)));
}

SenderWatch::~SenderWatch() {
  constexpr uint64_t one = 1;
  std::ignore = ::write(stop_.get(), &one, sizeof one);
  thread_.join();
}

}  // namespace klv::platform
