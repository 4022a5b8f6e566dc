#include "core/engine/udp_carrier.h"

namespace klv::engine {
namespace {

using namespace std::chrono_literals;

constexpr size_t max_datagram = 65507;
/// Two of the kernel's segmented sends, and small enough to stay in the processor's cache.
constexpr size_t send_buffer_size = 2 * max_datagram;
constexpr size_t receive_slots = 16;

/// After this, a new port gets past whatever a NAT or a filter remembers of the old one.
constexpr auto silence_before_new_path = 15s;

}  // namespace

UdpCarrier::UdpCarrier(transport::HostPort endpoint, const std::optional<obfs::Params>& params, Inlet inlet,
                       Log log)
    : endpoint_(std::move(endpoint)),
      codec_(params),
      inlet_(std::move(inlet)),
      log_(std::move(log)),
      buffer_(send_buffer_size),
      lookup_(look_up(endpoint_)),
      incoming_(receive_slots) {}

MutableByteView UdpCarrier::reserve(size_t size) {
  const size_t needed = prefix() + size;
  if (!path_ || needed > max_datagram) return {};
  if (used_ + needed > buffer_.size()) flush();
  reserved_ = MutableByteView(buffer_).subspan(used_, needed);
  return reserved_.subspan(prefix());
}

void UdpCarrier::commit() {
  const ByteView message = reserved_.subspan(prefix());
  if (codec_ && obfs::Codec::kind_of(message) != obfs::data) {
    const std::vector<Bytes> datagrams = codec_->encode(message, random_);
    flush();
    return transmit(std::vector<ByteView>(datagrams.begin(), datagrams.end()));
  }
  if (codec_) codec_->encode_data_in_place(reserved_, random_);
  unsent_.push_back(reserved_);
  used_ += reserved_.size();
}

void UdpCarrier::flush() {
  if (!unsent_.empty()) transmit(unsent_);
  unsent_.clear();
  used_ = 0;
}

void UdpCarrier::transmit(std::span<const ByteView> datagrams) {
  // What a full socket does not take is lost, as on any congested link.
  if (const auto sent = path_->socket.send(datagrams, &path_->node); !sent) {
    report(sent.error().within("send"));
  } else {
    last_error_.clear();
  }
}

void UdpCarrier::report(const Error& error) {
  if (std::exchange(last_error_, error.message) != error.message)
    log_(LogLevel::error, fmt::format("udp: {}", error));
}

void UdpCarrier::tick(Uptime now, bool unanswered) {
  if (unanswered && now - heard_at_ >= silence_before_new_path && !lookup_.valid())
    lookup_ = look_up(endpoint_);
  if (lookup_.valid() && lookup_.wait_for(0s) == std::future_status::ready) {
    take_lookup();
    open_path(now);
  }
}

void UdpCarrier::take_lookup() {
  // A failure leaves the addresses that are known: the resolver may itself lie behind the broken tunnel.
  if (auto found = lookup_.get()) {
    addresses_ = *std::move(found);
  } else {
    report(found.error());
  }
}

void UdpCarrier::open_path(Uptime now) {
  if (addresses_.empty()) return;
  const transport::SocketAddress& node = addresses_[paths_tried_++ % addresses_.size()];
  auto socket = transport::UdpSocket::open(node.family());
  if (!socket) return report(socket.error().within("open a socket"));
  path_ = Path{*std::move(socket), node};
  is_new_path_ = true;
  heard_at_ = now;
}

void UdpCarrier::read() {
  const auto datagrams = incoming_.receive(path_->socket);
  if (!datagrams) return log_(LogLevel::error, fmt::format("udp: receive: {}", datagrams.error()));

  messages_.clear();
  for (const auto& [bytes, from] : *datagrams) {
    if (*from != path_->node) continue;
    if (const auto message = codec_ ? codec_->decode_in_place(bytes) : bytes) messages_.push_back(*message);
  }
  if (messages_.empty()) return;
  heard_at_ = wireguard::Moment::now().uptime;
  inlet_(messages_, heard_at_);
}

}  // namespace klv::engine
