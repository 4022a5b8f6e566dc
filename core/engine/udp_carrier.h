#pragma once

#include "core/engine/carrier.h"
#include "core/engine/host.h"
#include "core/engine/lookup.h"
#include "core/obfs/codec.h"
#include "core/transport/receive_batch.h"

namespace klv::engine {

/// One datagram for each message: disguised where the network has parameters, and else as it is.
///
/// The socket is not connected, so each datagram takes the route and the source address of the moment.
class UdpCarrier final : public Carrier {
 public:
  UdpCarrier(transport::HostPort endpoint, const std::optional<obfs::Params>& params, Inlet inlet, Log log);

  bool begin_batch() override { return std::exchange(is_new_path_, false); }
  MutableByteView reserve(size_t size) override;
  void commit() override;
  void end_batch(Uptime) override { flush(); }

  void tick(Uptime now, bool unanswered) override;

  int fd() const override { return path_ ? path_->socket.fd() : -1; }
  void read() override;

 private:
  struct Path {
    transport::UdpSocket socket;
    transport::SocketAddress node;
  };

  void take_lookup();
  void open_path(Uptime now);
  size_t prefix() const { return codec_ ? codec_->data_prefix() : 0; }
  void flush();
  void transmit(std::span<const ByteView> datagrams);
  void report(const Error& error);

  const transport::HostPort endpoint_;
  const std::optional<obfs::Codec> codec_;
  const Inlet inlet_;
  const Log log_;

  /// Changed only by `tick`, so both the senders and the tunnel's thread may read it.
  std::optional<Path> path_;

  // Under the carrier lock.
  bool is_new_path_ = false;
  FastRandom random_;
  Bytes buffer_;
  size_t used_ = 0;
  MutableByteView reserved_;
  std::vector<ByteView> unsent_;
  std::string last_error_;

  // The tunnel's thread alone.
  Lookup lookup_;
  std::vector<transport::SocketAddress> addresses_;
  size_t paths_tried_ = 0;
  Uptime heard_at_{};
  transport::ReceiveBatch incoming_;
  std::vector<ByteView> messages_;
};

}  // namespace klv::engine
