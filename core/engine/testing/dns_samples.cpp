#include "core/engine/testing/dns_samples.h"

#include "core/base/text.h"
#include "core/engine/ip_packet.h"

namespace klv::engine::testing {
namespace {

constexpr uint8_t client[] = {10, 0, 0, 2}, server[] = {1, 1, 1, 1};
constexpr uint16_t client_port = 4000;

void append_name_and_type(Bytes& to, std::string_view name, dns::Type type) {
  if (name.empty()) {
    append(to, Bytes{0xc0, 12});
  } else {
    for (const std::string_view label : split(name, '.')) {
      to.push_back(label.size());
      append(to, bytes_of(label));
    }
    to.push_back(0);
  }
  append(to, Bytes{0, static_cast<uint8_t>(type), 0, 1});
}

}  // namespace

Bytes dns_query(std::string_view name, dns::Type type) {
  Bytes message = {0x12, 0x34, 0x01, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  append_name_and_type(message, name, type);
  return message;
}

Bytes dns_response(std::string_view name, const std::vector<SampleRecord>& answers) {
  Bytes message = dns_query(name);
  message[2] |= 0x80;
  store_be<uint16_t>(&message[6], answers.size());
  for (const SampleRecord& answer : answers) {
    append_name_and_type(message, answer.name, answer.type);
    append(message, Bytes{0, 0, 0, 60, 0, static_cast<uint8_t>(answer.data.size())});
    append(message, answer.data);
  }
  return message;
}

Bytes to_server(ByteView payload, uint16_t port) {
  return udp_packet({Segment::Protocol::udp, client, server, client_port, port, payload});
}

Bytes from_server(ByteView payload, uint16_t port) {
  return udp_packet({Segment::Protocol::udp, server, client, port, client_port, payload});
}

Bytes framed(ByteView message) {
  Bytes bytes = {uint8_t(message.size() >> 8), uint8_t(message.size())};
  append(bytes, message);
  return bytes;
}

namespace {

Bytes tcp_segment(bool to_server, uint32_t sequence, ByteView payload, uint8_t flags) {
  constexpr uint8_t protocol = 6;
  Bytes packet = {0x45, 0, 0, 0, 0, 0, 0x40, 0, 64, protocol, 0, 0};
  append(packet, to_server ? ByteView(client) : ByteView(server));
  append(packet, to_server ? ByteView(server) : ByteView(client));
  std::array<uint8_t, 20> header{};
  store_be<uint16_t>(&header[0], to_server ? client_port : dns::port);
  store_be<uint16_t>(&header[2], to_server ? dns::port : client_port);
  store_be<uint32_t>(&header[4], sequence);
  store_be<uint32_t>(&header[8], to_server ? 2000 : 1000);
  header[12] = header.size() / 4 << 4;
  header[13] = flags;
  append(packet, header);
  append(packet, payload);
  store_be<uint16_t>(&packet[2], packet.size());
  return packet;
}

}  // namespace

Bytes tcp_to_server(uint32_t sequence, ByteView payload, uint8_t flags) {
  return tcp_segment(true, sequence, payload, flags);
}

Bytes tcp_from_server(uint32_t sequence, ByteView payload, uint8_t flags) {
  return tcp_segment(false, sequence, payload, flags);
}

Bytes over_tcp_to_server(ByteView message) { return tcp_to_server(1000, framed(message)); }

}  // namespace klv::engine::testing
