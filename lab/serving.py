"""Servers that run in the test's own process, on a host's network, where the test can read what they saw."""

import contextlib
import socket
import socketserver
import sys
import threading


class _Quiet:
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        if not isinstance(sys.exception(), OSError):  # Tests cut connections all the time.
            super().handle_error(request, client_address)


class UdpServer(_Quiet, socketserver.UDPServer):
    pass


class TcpServer(_Quiet, socketserver.ThreadingTCPServer):
    """Takes IPv4 and IPv6."""

    address_family = socket.AF_INET6
    request_queue_size = 1024

    def get_request(self):
        connection, (address, port, *_) = super().get_request()
        return connection, (address.removeprefix("::ffff:"), port)


@contextlib.contextmanager
def serving(host, server_type, address, handler, owner):
    """Serves until the end of the block. The handler finds `owner` as `self.server.owner`."""
    with host.network():
        server = server_type(address, handler)
    server.owner = owner
    with server:
        threading.Thread(target=server.serve_forever, args=[0.05], daemon=True).start()
        try:
            yield
        finally:
            server.shutdown()
