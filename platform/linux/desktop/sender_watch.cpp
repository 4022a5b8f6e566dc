#include "platform/linux/desktop/sender_watch.h"

#include <poll.h>
#include <sys/eventfd.h>

#include "platform/host/channel.h"
#include "platform/host/protocol.h"

namespace klv::platform {
namespace {

/// Whether the host took the request; its flows may come at once after the reply.
Result<> requestWatch(Channel& channel) {
  constexpr int patienceMs = 5000;
  KLV_TRY(channel.send(encode(Request{.body = WatchNewFlows{}})));
  for (pollfd ready{.fd = channel.fd(), .events = POLLIN};
       TEMP_FAILURE_RETRY(::poll(&ready, 1, patienceMs)) > 0;) {
    std::optional<Frame> frame = KLV_TRY(channel.receive());
    if (!frame) continue;
    const HostMessage message = KLV_TRY(decode<HostMessage>(frame->bytes));
    if (std::holds_alternative<NotApproved>(message))
      return fail("the tunnel extension does not admit this user");
    if (const auto* reply = std::get_if<Reply>(&message)) {
      KLV_TRY(reply->answerTo<WatchNewFlows>());
      return {};
    }
  }
  return fail("the tunnel extension does not answer");
}

/// Until `stop` is readable or the host goes.
void serve(Channel channel, int stop, const SenderWatch::Resolve& resolve,
           const SocketTable::Senders& onSenders) {
  std::array<pollfd, 2> ready{pollfd{.fd = channel.fd(), .events = POLLIN},
                              pollfd{.fd = stop, .events = POLLIN}};
  while (TEMP_FAILURE_RETRY(::poll(ready.data(), ready.size(), -1)) > 0 && ready[1].revents == 0) {
    // All that has come is looked up at once: the sockets are listed once for a burst.
    std::vector<NewFlow> flows;
    for (;;) {
      const Result<std::optional<Frame>> frame = channel.receive();
      if (!frame) return;
      if (!*frame) break;
      Result<HostMessage> message = decode<HostMessage>((*frame)->bytes);
      if (auto* begun = message ? std::get_if<NewFlows>(&*message) : nullptr)
        flows.insert(flows.end(), begun->flows.begin(), begun->flows.end());
    }
    if (flows.empty()) continue;
    std::vector<RawConnection> senders = resolve(flows);
    if (!senders.empty()) onSenders(std::move(senders));
  }
}

}  // namespace

std::unique_ptr<SenderWatch> SenderWatch::start(Resolve resolve, SocketTable::Senders onSenders) {
  Result<Channel> channel = Channel::connect(hostSocketPath);
  if (!channel || !requestWatch(*channel)) return nullptr;
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
  if (!stop) return nullptr;
  std::jthread thread(
      [channel = std::move(*channel), stop = stop.get(), resolve = std::move(resolve),
       onSenders = std::move(onSenders)]() mutable { serve(std::move(channel), stop, resolve, onSenders); });
  return std::unique_ptr<SenderWatch>(new SenderWatch(std::move(stop), std::move(thread)));
}

SenderWatch::~SenderWatch() {
  constexpr uint64_t one = 1;
  std::ignore = ::write(stop_.get(), &one, sizeof one);
  thread_.join();
}

}  // namespace klv::platform
