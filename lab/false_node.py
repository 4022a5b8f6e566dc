"""A node's TLS port answered by the test instead, with the node's own certificate, so that the pin still holds."""

import contextlib
import socketserver
import ssl

from .light_node import ETC
from .serving import TcpServer, serving


class _Handler(socketserver.StreamRequestHandler):
    def handle(self):
        owner = self.server.owner
        connection = owner.context.wrap_socket(self.connection, server_side=True)
        reader = connection.makefile("rb")
        request_line = reader.readline().decode()
        length = 0
        while (line := reader.readline()) not in (b"\r\n", b""):
            name, _, value = line.decode().partition(":")
            if name.strip().lower() == "content-length":
                length = int(value)
        body = reader.read(length)
        head, answer = owner.answer(request_line.split()[1], body)
        connection.sendall(head + answer)
        connection.close()


class _Answering:
    def __init__(self, node, answer):
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(node.path(f"{ETC}/tls.crt"), node.path(f"{ETC}/tls.key"))
        self.answer = answer


def reply(body, status=200, headers=()):
    """An answer's bytes, for `answering`: the head, and the body."""
    lines = [f"HTTP/1.1 {status} OK", f"Content-Length: {len(body)}", "Connection: close", *headers]
    return ("\r\n".join(lines) + "\r\n\r\n").encode(), body


@contextlib.contextmanager
def answering(node, answer):
    """Until the end of the block, the node's fronts are down and `answer(path, body)` gives what its TLS port says.

    It returns the head and the body of the answer, as `reply` makes them.
    """
    node.stop_fronts()
    try:
        with serving(node, TcpServer, ("::", node.ports[1]), _Handler, _Answering(node, answer)):
            yield
    finally:
        node.start_fronts()
