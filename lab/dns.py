"""The DNS server of the lab's internet."""

import collections
import ipaddress
import socket
import socketserver
import struct

from .serving import TcpServer, UdpServer, serving

Query = collections.namedtuple("Query", "source name type")

_HEADER_SIZE = 12
_TYPE_OF_IP_VERSION = {4: 1, 6: 28}
_ANSWER, _NO_SUCH_NAME = 0x8580, 0x8583
_POINTER_TO_QUESTION = 0xC000 | _HEADER_SIZE


class _UdpServer6(UdpServer):
    address_family = socket.AF_INET6


class Dns:
    address = "1.1.1.1"

    def __init__(self, host):
        self.host = host
        #: Where it answers over IPv6, as a network's own resolver may.
        self.address6 = host.address6
        #: Each name in lower case, with the list of its addresses. Tests may change it at any time.
        self.records = {}
        #: Every Query so far.
        self.queries = []
        self.ttl = 60
        host.lab.own(serving(host, UdpServer, (self.address, 53), _OverUdp, self))
        host.lab.own(serving(host, _UdpServer6, (self.address6, 53), _OverUdp, self))
        host.lab.own(serving(host, TcpServer, ("::", 53), _OverTcp, self))

    def answer(self, message, source):
        """The reply to a query; nothing for a malformed one."""
        labels, at = [], _HEADER_SIZE
        while at < len(message) and (size := message[at]):
            labels.append(message[at + 1 : at + 1 + size].decode("latin-1").lower())
            at += 1 + size
        if at + 5 > len(message):
            return b""
        query = Query(source, ".".join(labels), int.from_bytes(message[at + 1 : at + 3]))
        self.queries.append(query)

        records = [
            struct.pack("!HHHIH", _POINTER_TO_QUESTION, query.type, 1, self.ttl, len(address.packed)) + address.packed
            for address in map(ipaddress.ip_address, self.records.get(query.name, []))
            if _TYPE_OF_IP_VERSION[address.version] == query.type
        ]
        flags = _ANSWER if query.name in self.records else _NO_SUCH_NAME
        header = message[:2] + struct.pack("!5H", flags, 1, len(records), 0, 0)
        return header + message[_HEADER_SIZE : at + 5] + b"".join(records)


class _OverUdp(socketserver.BaseRequestHandler):
    def handle(self):
        message, udp = self.request
        if reply := self.server.owner.answer(message, self.client_address[0]):
            udp.sendto(reply, self.client_address)


class _OverTcp(socketserver.StreamRequestHandler):
    def handle(self):
        while size := int.from_bytes(self.rfile.read(2)):
            reply = self.server.owner.answer(self.rfile.read(size), self.client_address[0])
            self.wfile.write(len(reply).to_bytes(2) + reply)
