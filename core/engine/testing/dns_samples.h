#pragma once

#include "core/engine/dns.h"

namespace klv::engine::testing {

struct SampleRecord {
  /// Empty for a pointer to the question's name.
  std::string name;
  dns::Type type;
  Bytes data;
};

/// With the id 0x1234, and recursion desired.
Bytes dns_query(std::string_view name, dns::Type type = dns::Type::a);
Bytes dns_response(std::string_view name, const std::vector<SampleRecord>& answers);

/// IPv4 packets between a client at 10.0.0.2:4000 and a server at 1.1.1.1.
Bytes to_server(ByteView payload, uint16_t port = dns::port);
Bytes from_server(ByteView payload, uint16_t port = dns::port);
/// A message as TCP carries it, behind its length.
Bytes framed(ByteView message);
/// Segments of a connection from port 4000 to the DNS port, and back. They acknowledge 2000 and 1000. No
/// checksums.
Bytes tcp_to_server(uint32_t sequence, ByteView payload, uint8_t flags = 0x18);
Bytes tcp_from_server(uint32_t sequence, ByteView payload, uint8_t flags = 0x18);
/// The one segment of such a connection that carries `message`, from sequence number 1000.
Bytes over_tcp_to_server(ByteView message);

}  // namespace klv::engine::testing
