/*
 * Drives a Peer entirely in memory. Each direction takes the same three steps: input is staged
 * into a batch, the batch is sealed or opened, and the peer hands over the results, which leave as
 * lists of owned bytes.
 */
#include "core/wireguard/testing/station.h"

namespace klv::wireguard::testing {
namespace {

struct ListOutlet : Outlet {
  MutableByteView reserve(size_t size) override { return messages.emplace_back(size, 0xee); }
  void commit() override {}

  std::vector<Bytes> messages;
};

}  // namespace

Bytes ip_packet(size_t size, uint8_t mark) {
  Bytes packet(size, mark);
  packet[0] = 0x45;
  // This is IPv4's total length, big-endian at offset 2: a size of 300 is stored as 01 2c. The
  // packet must therefore have at least 4 bytes.
  store_be<uint16_t>(&packet[2], size);
  return packet;
}

Station::Station(const WgPrivateKey& local, const WgPublicKey& remote, const Peer::Options& options)
    : peer(Handshake::between(local, remote).value(), options) {}

std::vector<Bytes> Station::send(const std::vector<Bytes>& packets, Moment now) {
  ListOutlet outlet;
  OutgoingBatch batch;
  peer.stage(std::vector<ByteView>(packets.begin(), packets.end()), now, batch);
  batch.seal(0);
  peer.transmit(batch, outlet);
  return std::move(outlet.messages);
}

std::vector<Bytes> Station::receive(std::vector<Bytes> messages, Moment now, std::string_view source) {
  IncomingBatch batch;
  peer.stage(std::vector<ByteView>(messages.begin(), messages.end()), bytes_of(source), now.uptime, batch);
  batch.open(0);
  std::vector<ByteView> opened;
  peer.accept(batch, opened);
  std::vector<Bytes> packets;
  packets.reserve(opened.size());
  // A view owns nothing, and the batch and the messages end with this call.
  for (const ByteView packet : opened) packets.push_back(copy_of(packet));
  return packets;
}

}  // namespace klv::wireguard::testing
