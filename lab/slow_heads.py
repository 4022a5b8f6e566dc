"""Strangers who hold a TLS port with request heads that never end, sending a byte of them every few seconds."""

import contextlib
import resource
import socket
import ssl
import threading
from concurrent.futures import ThreadPoolExecutor

_START = b"GET / HTTP/1.1\r\nHost: example.com\r\n"
_CLIENT = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
_CLIENT.check_hostname, _CLIENT.verify_mode = False, ssl.CERT_NONE


class SlowHeads:
    """Use as a context manager: `count` connections from `host` to `address`, spread over `sources` addresses of
    its own, each of which has sent the start of a head by the time that the block begins."""

    def __init__(self, host, address, count, sources=1, port=443, pause=3):
        self._host, self._server, self._pause = host, (address, port), pause
        self._sources = [host.address] + [_add_address(host, number) for number in range(1, sources)]
        self._count, self._done, self._lock = count, threading.Event(), threading.Lock()
        self.connections = []
        #: How many of them the server ended, answered or not.
        self.ended = 0

    def __enter__(self):
        _, most_files = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (most_files, most_files))
        # From the first, so that those opened early are still held when the last are.
        self._trickler = threading.Thread(target=self._trickle)
        self._trickler.start()
        with ThreadPoolExecutor(32) as pool:
            pool.map(self._open, (self._sources[n % len(self._sources)] for n in range(self._count)))
        return self

    def __exit__(self, *_):
        self._done.set()
        self._trickler.join()
        for connection in self.connections:
            connection.close()

    def _open(self, source):
        with self._host.network():
            raw = socket.create_connection(self._server, 30, source_address=(source, 0))
        try:
            connection = _CLIENT.wrap_socket(raw)
            connection.sendall(_START)
            with self._lock:
                self.connections.append(connection)
        except OSError:
            # Those that the server let go for later ones, before the handshake had ended.
            raw.close()
            with self._lock:
                self.ended += 1

    def _trickle(self):
        while not self._done.wait(self._pause):
            with self._lock:
                connections = list(self.connections)
            for connection in connections:
                try:
                    connection.sendall(b"x")
                except OSError:
                    with self._lock:
                        self.connections.remove(connection)
                        self.ended += 1


def _add_address(host, number):
    """Another address on the host's own subnet, which its router reaches as it does the first."""
    uplink = host.uplinks[0]
    address, _ = uplink.subnet.addresses(uplink.number + number)
    host.run("ip", "address", "replace", f"{address}/24", "dev", uplink.interface)
    return address
