"""Watching the IP packets that cross an interface."""

import dataclasses
import socket
import struct

_ETH_P_ALL, _ETH_P_IP, _ETH_P_IPV6 = 0x0003, 0x0800, 0x86DD
_SO_RCVBUFFORCE, _SOL_PACKET, _PACKET_STATISTICS = 33, 263, 6
_HOP_BY_HOP = 0
_PROTOCOLS = {1: "icmp", 6: "tcp", 17: "udp", 58: "icmp6"}


@dataclasses.dataclass(frozen=True)
class Packet:
    """With segmentation offload, one of these can stand for a run of packets on a real wire."""

    outgoing: bool
    protocol: str
    source: str
    destination: str
    source_port: int | None
    destination_port: int | None
    #: What follows the TCP or UDP header; for other protocols, what follows the IP header.
    payload: bytes = dataclasses.field(repr=False)

    @property
    def is_neighbour_talk(self):
        """Whether this is IPv6's neighbour discovery or multicast membership, which never leaves the link."""
        return self.protocol == "icmp6" and self.payload[0] in (*range(130, 138), 143)


def _parse(data, outgoing):
    if data[0] >> 4 == 4:
        family, number, addresses = socket.AF_INET, data[9], (data[12:16], data[16:20])
        body = data[(data[0] & 0xF) * 4 :]
        has_header = int.from_bytes(data[6:8]) & 0x1FFF == 0
    else:
        family, number, addresses = socket.AF_INET6, data[6], (data[8:24], data[24:40])
        body = data[40:]
        has_header = True
        if number == _HOP_BY_HOP:
            number, body = body[0], body[(body[1] + 1) * 8 :]

    protocol, ports = _PROTOCOLS.get(number, str(number)), (None, None)
    if protocol in ("tcp", "udp") and has_header:
        ports = struct.unpack_from("!HH", body)
        body = body[8 if protocol == "udp" else (body[12] >> 4) * 4 :]
    return Packet(outgoing, protocol, *(socket.inet_ntop(family, address) for address in addresses), *ports, body)


class Capture:
    """Holds every packet from the moment it is made until the end of its `with` block.

    The kernel queues a packet here before it sends it on, so there is nothing to wait for; and rather than
    overlook a packet, a capture fails.
    """

    def __init__(self, host, interface):
        self._packets = []
        with host.network():
            self._socket = socket.socket(socket.AF_PACKET, socket.SOCK_DGRAM | socket.SOCK_NONBLOCK)
        self._socket.setsockopt(socket.SOL_SOCKET, _SO_RCVBUFFORCE, 1 << 29)
        self._socket.bind((interface, _ETH_P_ALL))

    def packets(self, **wanted):
        """The packets so far whose fields have the given values, as in `packets(outgoing=True, protocol="udp")`."""
        if self._socket:
            self._drain()
        return [p for p in self._packets if all(getattr(p, field) == value for field, value in wanted.items())]

    def take(self):
        """The packets since the last call, which are then forgotten."""
        packets, self._packets = self.packets(), []
        return packets

    def _drain(self):
        while True:
            try:
                data, (_, ethertype, direction, *_) = self._socket.recvfrom(1 << 17)
            except BlockingIOError:
                break
            except OSError:
                continue  # Reported once whenever the interface goes down.
            if ethertype in (_ETH_P_IP, _ETH_P_IPV6):
                self._packets.append(_parse(data, direction == socket.PACKET_OUTGOING))
        _, dropped = struct.unpack("II", self._socket.getsockopt(_SOL_PACKET, _PACKET_STATISTICS, 8))
        if dropped:
            raise OverflowError(f"the capture missed {dropped} packets")

    def __enter__(self):
        return self

    def __exit__(self, *_):
        with self._socket:
            self._drain()
        self._socket = None
