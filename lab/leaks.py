"""Making a machine send every kind of packet, and finding those that left beside its tunnel."""

import contextlib
import ipaddress
import itertools
import socket


def provoke(machine, *others):
    """Sends a packet of every kind to the lab's site and to `others`, as ordinary programs do. Needs no answer."""
    hosts = [machine.lab.site.host, *others]
    families = [
        (socket.AF_INET, socket.IPPROTO_ICMP, b"\x08\x00\xf7\xff\0\0\0\0", [host.address for host in hosts]),
        (socket.AF_INET6, socket.IPPROTO_ICMPV6, b"\x80" + bytes(7), [host.address6 for host in hosts]),
    ]
    for family, icmp, echo, targets in families:
        kinds = [(socket.SOCK_STREAM, 0), (socket.SOCK_DGRAM, 0), (socket.SOCK_RAW, icmp)]
        for target, (kind, protocol) in itertools.product(targets, kinds):
            with machine.network(), socket.socket(family, kind, protocol) as sender, contextlib.suppress(OSError):
                sender.setblocking(False)
                sender.connect((target, 9))
                sender.send(echo)
    machine.run("dig +tries=1 +time=1 secret.example", check=False)


def in_the_clear(packets, *nodes):
    """The kinds of packet that left for anything but the nodes' fronts, less what never gets past the link."""
    fronts = {(node.address, port) for node in nodes for port in node.ports}
    return {
        "dns" if packet.destination_port == 53 else (packet.protocol, packet.destination)
        for packet in packets
        if packet.outgoing
        and not packet.is_neighbour_talk
        and not ipaddress.ip_address(packet.destination).is_multicast
        and (packet.destination, packet.destination_port) not in fronts
    }
