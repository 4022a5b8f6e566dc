"""The memory of `klv-node serve`, with nobody there and with a crowd."""

import contextlib
import hashlib
import os
import re
import resource
import socket
import ssl
import struct

from lab import wait_for
from lab.light_node import ETC

from . import kalvoren
from .probes import peak_megabytes
from .run import Samples

_UDP_SESSIONS, _TLS_TUNNELS = 4096, 1000


def measure(run):
    _, most_files = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (most_files, most_files))
    # Not one of the run's own, whose fronts must go on running.
    contender = kalvoren.as_installed(run.lab, "UDP")
    node, elsewhere, samples = contender.server, run.lab.host("crowd"), Samples()
    with contender.client.capture() as capture:
        contender.client.pings(contender.address)
    datagram = capture.packets(outgoing=True, protocol="udp")[-1]

    for _ in run.rounds:
        node.stop_fronts()
        node.start_fronts()
        fronts = kalvoren.fronts_of(node)
        samples.add("idle", peak_megabytes(fronts))
        with elsewhere.network(), _crowd(node, datagram):
            sockets = _UDP_SESSIONS + 2 * _TLS_TUNNELS
            wait_for(lambda: len(os.listdir(f"/proc/{fronts}/fd")) > sockets, "the fronts to take everybody in")
            samples.add("crowded", peak_megabytes(fronts))

    run.at_most("`serve` idle", samples["idle"], 15, " MB")
    crowd = f"{_UDP_SESSIONS:,} UDP sessions and {_TLS_TUNNELS:,} TLS tunnels"
    run.at_most(f"`serve` with {crowd}", samples["crowded"], 150, " MB")


@contextlib.contextmanager
def _crowd(node, datagram):
    """The fronts hold no keys, so one device's datagram opens a session from any port."""
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    tls.check_hostname, tls.verify_mode = False, ssl.CERT_NONE
    token = _token(node.read(f"{ETC}/obfs.conf"))
    with contextlib.ExitStack() as sockets:
        for _ in range(_UDP_SESSIONS):
            caller = sockets.enter_context(socket.socket(type=socket.SOCK_DGRAM))
            caller.sendto(datagram.payload, (node.address, datagram.destination_port))
        for _ in range(_TLS_TUNNELS):
            sockets.enter_context(tls.wrap_socket(socket.create_connection((node.address, 443)))).sendall(token)
        yield


def _token(parameters):
    values = map(int, re.findall(r"^\w+ = (\d+)$", parameters, re.MULTILINE))
    return hashlib.blake2s(b"klv-tls-auth-v1" + struct.pack("<11I", *values)).digest()
