/*
 * Converts addresses between raw bytes, the mapped form that holds both families, and text.
 */
#include "platform/host/udp_flow.h"

namespace klv::platform {

constexpr std::array<uint8_t, 12> mappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

SocketEnd SocketEnd::of(ByteView address, uint16_t port) {
  SocketEnd end{.port = port};
  // Four bytes land in places 12 to 15, behind the prefix. Sixteen fill the whole address, and a
  // longer input is not copied.
  if (address.size() == 4) std::ranges::copy(mappedPrefix, end.address.bytes.begin());
  if (address.size() <= Ipv6::size) std::ranges::copy_backward(address, end.address.bytes.end());
  return end;
}

bool SocketEnd::isIpv4() const { return std::ranges::equal(ByteView(address).first(12), mappedPrefix); }

bool SocketEnd::hasAddress() const { return std::ranges::any_of(addressBytes(), std::identity()); }

std::string SocketEnd::addressText() const {
  if (!hasAddress()) return {};
  return isIpv4() ? Ipv4(load_be<uint32_t>(addressBytes().data())).to_string() : address.to_string();
}

}  // namespace klv::platform
