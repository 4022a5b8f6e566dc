"""A web site that tells callers their address, and gives and takes bulk data."""

import hashlib
import http.server
import random

from .serving import TcpServer, serving

# Of a prime length, so that a lost or repeated piece can't go unnoticed by lining up with the pattern.
_PATTERN = random.Random(0).randbytes(65521)


def _pieces(size):
    return (_PATTERN[: size - at] for at in range(0, size, len(_PATTERN)))


def _sha256(pieces):
    digest = hashlib.sha256()
    for piece in pieces:
        digest.update(piece)
    return digest.hexdigest()


class Site:
    """GET / gives the caller's address, GET /bytes/N gives N bytes, and a POST gives its body's SHA-256."""

    def __init__(self, host, name, port=80):
        self.host = host
        self.name = name
        self.address = host.address
        #: By address, so that it works without DNS.
        self.url = f"http://{host.address}:{port}/"
        self.url6 = f"http://[{host.address6}]:{port}/"
        #: The address of every request so far.
        self.callers = []
        host.lab.own(serving(host, TcpServer, ("::", port), _Pages, self))

    @staticmethod
    def sha256_of_bytes(size):
        """What sha256sum makes of /bytes/SIZE."""
        return _sha256(_pieces(size))


class _Pages(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def do_GET(self):
        if self.path.startswith("/bytes/"):
            size = int(self.path.removeprefix("/bytes/"))
            self._reply(size, _pieces(size))
        else:
            self._reply_text(self.client_address[0])

    def do_POST(self):
        self._reply_text(_sha256([self.rfile.read(int(self.headers["Content-Length"]))]))

    def _reply_text(self, text):
        self._reply(len(text), [text.encode()])

    def _reply(self, size, pieces):
        self.server.owner.callers.append(self.client_address[0])
        self.send_response(200)
        self.send_header("Content-Length", size)
        self.end_headers()
        self.wfile.writelines(pieces)

    def log_message(self, *_):
        pass
