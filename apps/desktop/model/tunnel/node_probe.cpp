/*
 * Probes a node in two ways: with an ICMP echo over a socket from the tunnel's sockets, and with a
 * TCP connection over an ordinary one. Both take only a dotted IPv4 address, block the calling
 * thread while they poll against a deadline, and report any failure simply as no answer.
 */
#include "apps/desktop/model/tunnel/node_probe.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "core/base/unique_fd.h"

namespace klv::app::NodeProbe {
namespace {

constexpr uint8_t echoRequestType = 8;
constexpr uint8_t echoReplyType = 0;

// The upper bound is excluded, so the result lies between 1 and 65535.
uint16_t randomNumber() { return QRandomGenerator::global()->bounded(1, 65536); }

std::array<uint8_t, 16> echoRequest(uint16_t sequence) {
  std::array<uint8_t, 16> request{echoRequestType};
  store_be<uint16_t>(&request[4], randomNumber());
  store_be<uint16_t>(&request[6], sequence);
  // This comes last because the checksum covers the identifier and the sequence, and its own two
  // bytes must still be zero while it is computed.
  store_be<uint16_t>(&request[2], checksum(request));
  return request;
}

/// The identifier is not compared, since the system may put its own in.
bool isEchoReply(ByteView datagram, uint16_t sequence) {
  // A datagram may arrive with its IPv4 header in front. A first byte of 0x45 means version 4 and
  // five words, so the reply starts at byte 20. A bare echo reply starts with 0, which gives no
  // header to skip.
  const size_t header = datagram[0] >> 4 == 4 ? (datagram[0] & 0x0f) * 4 : 0;
  return datagram.size() >= header + 8 && datagram[header] == echoReplyType &&
         load_be<uint16_t>(&datagram[header + 6]) == sequence;
}

bool ping(int socket, std::chrono::milliseconds timeout) {
  const uint16_t sequence = randomNumber();
  const auto request = echoRequest(sequence);
  if (send(socket, request.data(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL) != std::ssize(request))
    return false;

  std::array<uint8_t, 512> buffer;
  for (const QDeadlineTimer deadline(timeout); !deadline.hasExpired();) {
    pollfd readable{.fd = socket, .events = POLLIN};
    // A timeout or an interrupted wait goes back to the loop's condition, which alone decides when
    // to give up.
    if (poll(&readable, 1, static_cast<int>(deadline.remainingTime())) <= 0) continue;
    const ssize_t size = recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (size <= 0) return false;
    // A datagram that does not match, such as a late reply with another sequence number, is
    // dropped and the wait goes on with the time that is left.
    if (isEchoReply(ByteView(buffer).first(size), sequence)) return true;
  }
  return false;
}

}  // namespace

std::optional<double> rtt(platform::TunnelSockets& sockets, const QString& address,
                          std::chrono::milliseconds timeout) {
  const auto target = Ipv4::parse(address.toStdString());
  if (!target) return std::nullopt;
  const auto socket = sockets.openEcho(*target);
  if (!socket) return std::nullopt;

  const auto start = std::chrono::steady_clock::now();
  if (!ping(socket->get(), timeout)) return std::nullopt;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool acceptsConnections(const QString& address, uint16_t port, std::chrono::milliseconds timeout) {
  const auto target = Ipv4::parse(address.toStdString());
  if (!target) return false;
  const UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const sockaddr_in peer{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(target->value)}};
  if (!socket) return false;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return true;
  // On a non-blocking socket this error means that the attempt is still under way; any other one
  // is final.
  if (errno != EINPROGRESS) return false;

  for (const QDeadlineTimer deadline(timeout); !deadline.hasExpired();) {
    pollfd writable{.fd = socket.get(), .events = POLLOUT};
    if (poll(&writable, 1, static_cast<int>(deadline.remainingTime())) <= 0) continue;
    int error = 0;
    socklen_t size = sizeof error;
    // Writable only means that the attempt has ended. SO_ERROR tells how: 0 for a connection, or
    // an error such as ECONNREFUSED.
    return ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  return false;
}

// Adds the bytes as big-endian 16-bit words, folds the carries back in and inverts the result. The
// bytes ff ff 00 02 add up to 0x10001, which folds to 0x0002 and gives 0xfffd. An odd last byte
// counts as the high half of a word.
uint16_t checksum(ByteView bytes) {
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes.size(); ++i) sum += i % 2 == 0 ? bytes[i] << 8 : bytes[i];
  while (sum > 0xffff) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

}  // namespace klv::app::NodeProbe
