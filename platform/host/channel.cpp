/*
 * Carries messages, each with at most one descriptor, over a non-blocking Unix stream socket.
 * `send` queues a frame and `flush` writes what the socket will take; the rest waits for a later
 * `flush`. `receive` gathers one frame, a four-byte little-endian length and then the payload,
 * over as many calls as it needs. Progress on both sides is kept in the channel between calls.
 */
#include "platform/host/channel.h"

#include <sys/socket.h>
#include <sys/un.h>

#include "core/base/binary.h"

namespace klv::platform {
namespace {

constexpr size_t headerSize = sizeof(uint32_t);
constexpr size_t readSize = 64 << 10;

/// Room for one descriptor and no second: the kernel closes what does not fit.
constexpr size_t controlSize = CMSG_LEN(sizeof(int));

// `header` points at `data` in the same object, so a `Message` must be used where it was made: a
// copy would still point into the first.
struct Message {
  Message(const uint8_t* bytes, size_t size) : data{const_cast<uint8_t*>(bytes), size} {}

  // Attached only on request, because the kernel refuses to send a control header that is all
  // zeros.
  cmsghdr* withControl() {
    header.msg_control = control;
    header.msg_controllen = controlSize;
    return reinterpret_cast<cmsghdr*>(control);
  }

  iovec data;
  msghdr header{.msg_iov = &data, .msg_iovlen = 1};
  alignas(cmsghdr) uint8_t control[controlSize]{};
};

ssize_t sendSome(int socket, ByteView bytes, const UniqueFd& descriptor) {
  Message message(bytes.data(), bytes.size());
  if (descriptor) {
    cmsghdr* control = message.withControl();
    *control = {.cmsg_len = controlSize, .cmsg_level = SOL_SOCKET, .cmsg_type = SCM_RIGHTS};
    store_le<uint32_t>(CMSG_DATA(control), descriptor.get());
  }
  // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE and could end the
  // process.
  return TEMP_FAILURE_RETRY(::sendmsg(socket, &message.header, MSG_NOSIGNAL));
}

ssize_t receiveSome(int socket, MutableByteView into, UniqueFd& descriptor) {
  Message message(into.data(), into.size());
  const cmsghdr* control = message.withControl();
  const ssize_t count = TEMP_FAILURE_RETRY(::recvmsg(socket, &message.header, MSG_CMSG_CLOEXEC));
  // The buffer starts zeroed, so the length matches only when the kernel has put a descriptor
  // there.
  if (count > 0 && control->cmsg_len == controlSize && control->cmsg_type == SCM_RIGHTS) {
    descriptor.reset(static_cast<int>(load_le<uint32_t>(CMSG_DATA(control))));
  }
  return count;
}

}  // namespace

Result<Channel> Channel::connect(const fs::path& path) {
  sockaddr_un address{.sun_family = AF_UNIX};
  // The path must leave room for a final zero, which `copy` does not write; the zeroed address
  // supplies it.
  if (path.native().size() >= sizeof address.sun_path) return fail("{} is too long for a socket", path);
  path.native().copy(address.sun_path, sizeof address.sun_path);

  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket || ::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return fail_errno("connect to {}", path);
  }
  return Channel(std::move(socket));
}

Result<> Channel::send(ByteView bytes, UniqueFd descriptor) {
  if (bytes.size() > maxFrameSize) return fail("the message is too large");
  if (backlog_ + bytes.size() > maxBacklog) return fail("the other side does not read its messages");
  backlog_ += outgoing_.emplace_back(encode(bytes), std::move(descriptor)).bytes.size();
  return flush();
}

Result<> Channel::flush() {
  while (!outgoing_.empty()) {
    Frame& first = outgoing_.front();
    const ssize_t count = sendSome(fd(), ByteView(first.bytes).subspan(sentOfFirst_), first.descriptor);
    if (count < 0 && errno == EAGAIN) break;
    if (count < 0) return fail_errno();
    // The descriptor went out with the first bytes. It is dropped here so that the rest of a
    // partly sent frame does not carry it again.
    first.descriptor.reset();
    backlog_ -= count;
    // If 4 of 10 bytes went out, the backlog falls by 4 and the next round starts at byte 4.
    sentOfFirst_ += count;
    if (sentOfFirst_ == first.bytes.size()) {
      outgoing_.pop_front();
      sentOfFirst_ = 0;
    }
  }
  return {};
}

Result<std::optional<Frame>> Channel::receive() {
  if (!KLV_TRY(fill(headerSize))) return std::nullopt;
  const size_t size = load_le<uint32_t>(incoming_.bytes.data());
  // Checked before the payload is awaited, so an overlong frame is never gathered in memory.
  if (size > maxFrameSize) return fail("the message is too large");
  // For a payload of 5 bytes this waits until 9 are there; the first 4 are then cut off.
  if (!KLV_TRY(fill(headerSize + size))) return std::nullopt;

  Frame frame = std::exchange(incoming_, {});
  frame.bytes.erase(frame.bytes.begin(), frame.bytes.begin() + headerSize);
  return frame;
}

// It never reads past the frame, so that a descriptor stays with the frame that it was sent with.
Result<bool> Channel::fill(size_t size) {
  std::array<uint8_t, readSize> buffer;
  while (incoming_.bytes.size() < size) {
    // Never zero within the loop, so a count of 0 below can only mean that the peer has closed.
    const auto room = std::span(buffer).first(std::min(readSize, size - incoming_.bytes.size()));
    const ssize_t count = receiveSome(fd(), room, incoming_.descriptor);
    if (count < 0 && errno == EAGAIN) return false;
    if (count < 0) return fail_errno();
    if (count == 0) return fail("the connection was closed");
    append(incoming_.bytes, room.first(count));
  }
  return true;
}

}  // namespace klv::platform
