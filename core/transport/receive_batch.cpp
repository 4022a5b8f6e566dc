#include "core/transport/receive_batch.h"

#include <algorithm>

#include <netinet/udp.h>

namespace klv::transport {
namespace {

/// A few cache lines beyond 64 KiB, so that the slots' first bytes do not compete for one cache set.
constexpr size_t slot_size = 65536 + 1536;

/// The size of the datagrams that the kernel has joined into this message, if it has.
std::optional<size_t> segment_size(const msghdr& header) {
  const cmsghdr* control = CMSG_FIRSTHDR(&header);
  if (!control || control->cmsg_level != SOL_UDP || control->cmsg_type != UDP_GRO) return std::nullopt;
  const uint32_t size = load_le<uint32_t>(CMSG_DATA(control));
  return size > 0 ? std::optional(size) : std::nullopt;
}

}  // namespace

// The memory is left untouched, so that it costs nothing until traffic needs it.
ReceiveBatch::ReceiveBatch(size_t slots)
    : memory_(std::make_unique_for_overwrite<uint8_t[]>(slots * slot_size)), slots_(slots), headers_(slots) {
  for (size_t i = 0; i < slots; ++i) arm(i);
}

Result<std::span<const ReceiveBatch::Datagram>> ReceiveBatch::receive(const UdpSocket& socket) {
  const int count = ::recvmmsg(socket.fd(), headers_.data(), headers_.size(), MSG_DONTWAIT, nullptr);
  if (count < 0 && errno != EAGAIN) return fail_errno();

  datagrams_.clear();
  for (int i = 0; i < count; ++i) {
    unpack(i);
    arm(i);
  }
  return datagrams_;
}

void ReceiveBatch::arm(size_t index) {
  Slot& slot = slots_[index];
  slot.buffer = {memory_.get() + index * slot_size, slot_size};
  headers_[index].msg_hdr = {.msg_name = &slot.name,
                             .msg_namelen = sizeof slot.name,
                             .msg_iov = &slot.buffer,
                             .msg_iovlen = 1,
                             .msg_control = slot.control,
                             .msg_controllen = sizeof slot.control};
}

void ReceiveBatch::unpack(size_t index) {
  Slot& slot = slots_[index];
  const msghdr& header = headers_[index].msg_hdr;
  slot.from = SocketAddress(static_cast<const sockaddr*>(header.msg_name), header.msg_namelen);

  MutableByteView rest(static_cast<uint8_t*>(slot.buffer.iov_base), headers_[index].msg_len);
  const size_t segment = segment_size(header).value_or(rest.size());
  do {
    const size_t size = std::min(segment, rest.size());
    datagrams_.push_back({rest.first(size), &slot.from});
    rest = rest.subspan(size);
  } while (!rest.empty());
}

}  // namespace klv::transport
