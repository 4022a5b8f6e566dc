#include "core/transport/udp_socket.h"

#include <algorithm>

#include <netinet/udp.h>
#include <sys/socket.h>

namespace klv::transport {
namespace {

constexpr int buffer_size = 4 << 20;

/// What the kernel takes as one segmented message.
constexpr size_t max_segments = 64;
constexpr size_t max_run_bytes = 65507;

bool set_option(int fd, int level, int name, int value) {
  return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

/// How many of the first datagrams the kernel can cut from one buffer: all alike, but for a shorter last one.
size_t run_length(std::span<const ByteView> datagrams) {
  const size_t size = datagrams[0].size();
  if (size == 0) return 1;
  const size_t limit = std::min({datagrams.size(), max_segments, max_run_bytes / size});
  size_t count = 1;
  while (count < limit && datagrams[count].size() == size) ++count;
  if (count < limit && !datagrams[count].empty() && datagrams[count].size() < size) ++count;
  return count;
}

/// The arguments of one `sendmmsg`, for as many of the datagrams as fit.
class Messages {
 public:
  Messages(std::span<const ByteView> datagrams, const SocketAddress* to, bool segment) {
    datagrams = datagrams.first(std::min(datagrams.size(), pieces_.size()));
    while (!datagrams.empty() && count_ < capacity) {
      const size_t run = segment ? run_length(datagrams) : 1;
      add(datagrams.first(run), to);
      datagrams = datagrams.subspan(run);
    }
  }

  /// How many datagrams went; none with `errno` set.
  size_t send(int fd) {
    const int sent = ::sendmmsg(fd, headers_.data(), count_, MSG_DONTWAIT);
    return sent > 0 ? ends_[sent - 1] : 0;
  }

  bool first_is_segmented() const { return ends_[0] > 1; }

 private:
  static constexpr size_t capacity = 64;

  struct alignas(cmsghdr) Control {
    char bytes[CMSG_SPACE(sizeof(uint16_t))];
  };

  void add(std::span<const ByteView> run, const SocketAddress* to) {
    const size_t begin = count_ == 0 ? 0 : ends_[count_ - 1];
    msghdr& header = headers_[count_].msg_hdr;
    header = {.msg_iov = &pieces_[begin]};
    if (to) {
      header.msg_name = const_cast<sockaddr*>(to->data());
      header.msg_namelen = to->size();
    }
    for (const ByteView datagram : run) add_piece(header, datagram);
    if (run.size() > 1) set_segment_size(header, run[0].size());
    ends_[count_++] = begin + run.size();
  }

  /// Neighbours in memory become one piece, which the kernel copies faster.
  static void add_piece(msghdr& header, ByteView bytes) {
    iovec* last = header.msg_iovlen > 0 ? &header.msg_iov[header.msg_iovlen - 1] : nullptr;
    if (last && static_cast<uint8_t*>(last->iov_base) + last->iov_len == bytes.data()) {
      last->iov_len += bytes.size();
    } else {
      header.msg_iov[header.msg_iovlen++] = {const_cast<uint8_t*>(bytes.data()), bytes.size()};
    }
  }

  void set_segment_size(msghdr& header, uint16_t size) {
    controls_[count_] = {};
    header.msg_control = &controls_[count_];
    header.msg_controllen = sizeof(Control);
    cmsghdr* control = CMSG_FIRSTHDR(&header);
    *control = {.cmsg_len = CMSG_LEN(sizeof size), .cmsg_level = SOL_UDP, .cmsg_type = UDP_SEGMENT};
    std::memcpy(CMSG_DATA(control), &size, sizeof size);
  }

  std::array<mmsghdr, capacity> headers_;
  std::array<Control, capacity> controls_;
  /// For each message, how many datagrams it and those before it hold.
  std::array<size_t, capacity> ends_;
  std::array<iovec, 512> pieces_;
  size_t count_ = 0;
};

}  // namespace

Result<UdpSocket> UdpSocket::open(int family) {
  UniqueFd fd(::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return fail_errno();

  // Only a privileged process may exceed the system's limit; any other gets as much as that allows.
  if (!set_option(fd.get(), SOL_SOCKET, SO_RCVBUFFORCE, buffer_size)) {
    set_option(fd.get(), SOL_SOCKET, SO_RCVBUF, buffer_size);
  }
  if (!set_option(fd.get(), SOL_SOCKET, SO_SNDBUFFORCE, buffer_size)) {
    set_option(fd.get(), SOL_SOCKET, SO_SNDBUF, buffer_size);
  }
  set_option(fd.get(), SOL_UDP, UDP_GRO, 1);

  // A kernel from before segmentation would not refuse a run, but send it as one datagram.
  const bool can_segment = set_option(fd.get(), SOL_UDP, UDP_SEGMENT, 0);
  return UdpSocket(std::move(fd), can_segment);
}

Result<UdpSocket> UdpSocket::bind(const SocketAddress& local) {
  UdpSocket socket = KLV_TRY(open(local.family()));
  if (::bind(socket.fd(), local.data(), local.size()) < 0) return fail_errno();
  return socket;
}

Result<> UdpSocket::connect(const SocketAddress& remote) const {
  if (::connect(fd(), remote.data(), remote.size()) < 0) return fail_errno();
  return {};
}

void UdpSocket::limit_waiting_bytes(int bytes) const {
  // The kernel doubles what it is told.
  set_option(fd(), SOL_SOCKET, SO_RCVBUF, bytes / 2);
}

Result<size_t> UdpSocket::send(std::span<const ByteView> datagrams, const SocketAddress* to) const {
  bool segment = can_segment_;
  std::error_code refusal;
  size_t taken = 0;
  while (taken < datagrams.size()) {
    Messages messages(datagrams.subspan(taken), to, segment);
    if (const size_t sent = messages.send(fd())) {
      taken += sent;
    } else if (errno == EAGAIN) {
      break;
    } else if (messages.first_is_segmented() && (errno == EIO || errno == EINVAL || errno == EMSGSIZE)) {
      // This path cannot segment, or needs fragments. That is not remembered: paths change, and one socket
      // may serve many.
      segment = false;
    } else if (errno != EINTR) {
      refusal.assign(errno, std::generic_category());
      ++taken;
    }
  }
  if (refusal) return fail(refusal);
  return taken;
}

}  // namespace klv::transport
