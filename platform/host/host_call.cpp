/*
 * Sends one request to the host and polls until its reply arrives, passing over other messages
 * except a refusal.
 */
#include "platform/host/host_call.h"

#include <poll.h>

namespace klv::platform {

Result<HostReply> callHost(Request::Body request) {
  constexpr int patienceMs = 5000;
  Channel channel = KLV_TRY(with_context(Channel::connect(hostSocketPath), "reach the tunnel extension"));
  KLV_TRY(channel.send(encode(Request{.body = std::move(request)})));

  for (pollfd readable{.fd = channel.fd(), .events = POLLIN};
       TEMP_FAILURE_RETRY(::poll(&readable, 1, patienceMs)) > 0;) {
    std::optional<Frame> frame = KLV_TRY(channel.receive());
    // The poll also wakes for a part of a frame; the channel keeps that part until the rest comes.
    if (!frame) continue;
    HostMessage message = KLV_TRY(decode<HostMessage>(frame->bytes));
    if (std::holds_alternative<NotApproved>(message))
      return fail("the tunnel extension does not admit this user");
    // The connection carries a single request, so the reply's id needs no check.
    if (auto* reply = std::get_if<Reply>(&message))
      return HostReply{std::move(*reply), std::move(frame->descriptor)};
  }
  return fail("the tunnel extension does not answer");
}

}  // namespace klv::platform
