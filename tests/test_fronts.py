"""A node's two ports, as its clients and as strangers find them."""

import contextlib
import hashlib
import random
import re
import socket
import ssl
import struct
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from lab import wait_for
from lab.bare_tunnel import BareTunnel
from lab.light_node import ETC, LightNode
from lab.network import Network
from lab.slow_heads import SlowHeads
from lab.waiting import PATIENCE

HEAD_TIME = 20

UDP_PORT, TLS_PORT = 51821, 443


@pytest.fixture(scope="module")
def laptop(lab):
    return lab.lan().host("laptop")


@pytest.fixture(scope="module")
def stranger(lab):
    return lab.host("stranger")


@pytest.fixture(scope="module")
def network(laptop):
    return Network.create(laptop)


@pytest.fixture(scope="module")
def node(lab, network):
    node = LightNode(lab, "node", network)
    node.wait_for_peer(network.device["ip"])
    return node


def connect(host, address, port):
    with host.network():
        return socket.create_connection((address, port), PATIENCE)


def connect_tls(host, address, port=TLS_PORT):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname, context.verify_mode = False, ssl.CERT_NONE
    return context.wrap_socket(connect(host, address, port))


@pytest.mark.parametrize("transport, protocol, port", [("udp", "udp", UDP_PORT), ("tls", "tcp", TLS_PORT)])
def test_the_engine_reaches_the_web_through_the_node(lab, network, node, laptop, transport, protocol, port):
    size = 10_000_000
    with laptop.capture() as capture, BareTunnel(laptop, network.config(), transport) as tunnel:
        tunnel.wait_for_handshake()
        assert laptop.seen_as(timeout=PATIENCE) == node.address
        laptop.run(f"curl -sS -o /run/file {lab.site.url}bytes/{size}")
        echoed = laptop.output(f"curl -sS --data-binary @/run/file {lab.site.url}")
        assert echoed == lab.site.sha256_of_bytes(size)

    sent = capture.packets(destination=node.address)
    assert {(packet.protocol, packet.destination_port) for packet in sent} == {(protocol, port)}
    assert not [p for p in capture.packets(protocol="udp") if re.match(rb"[\1-\4]\0\0\0", p.payload)]


def test_web_clients_see_only_a_web_server(node, stranger):
    for options in ["/", "/index.html --tls-max 1.2", "/_klv/unknown", "/ --data x"]:
        answer = stranger.output(f"curl -ksSi https://{node.address}{options}")
        assert re.fullmatch(r"HTTP/1.1 404 Not Found\nServer: nginx\n.*<center>nginx</center>.*", answer, re.S), options

    request = "a" * 32 + "\r\n\r\n"
    session = stranger.output(f"openssl s_client -connect {node.address}:443 -alpn h2,http/1.1 -ign_eof", input=request)
    assert "ALPN protocol: http/1.1" in session and "HTTP/1.1 400 Bad Request" in session
    assert "kalvoren" not in session.lower()


def test_random_datagrams_get_silence(network, node, laptop, stranger):
    plain_initiation = b"\1\0\0\0" + random.randbytes(128) + bytes(16)
    with stranger.network():
        probe = socket.socket(type=socket.SOCK_DGRAM)
    sockets_before = len(node.output("ss -Hua").splitlines())

    with probe, node.capture() as capture:
        for datagram in [plain_initiation, *map(random.randbytes, range(1400))]:
            probe.sendto(datagram, (node.address, UDP_PORT))
        # The front takes datagrams in order, so once this client is answered, it has seen them all.
        with BareTunnel(laptop, network.config()) as tunnel:
            tunnel.wait_for_handshake()

    assert len(capture.packets(source=stranger.address)) > 1000
    assert not capture.packets(destination=stranger.address)
    assert capture.packets(outgoing=True, source_port=UDP_PORT)
    assert len(node.output("ss -Hua").splitlines()) == sockets_before + 1


def test_a_prober_finds_the_agents_paths_like_any_other(network, node, stranger):
    """Requests that never end: the agent never sees them, and they are answered as on a path that it lacks."""

    def probes(path):
        head = f"POST {path} HTTP/1.1\r\nHost: {node.address}\r\n"
        return {
            "a head that never ends": head,
            "a head of 16,384 bytes that has no end": (head + "X: ").ljust(16384, "x"),
            "a body that never comes": head + "Content-Length: 100\r\n\r\n",
        }

    def probe(request):
        with connect_tls(stranger, node.address) as client:
            client.sendall(request.encode())
            sent, answer = time.monotonic(), b""
            while piece := client.recv(65536):
                answer += piece
            return time.monotonic() - sent, re.sub(rb"\r\nDate: [^\r]*", b"", answer)

    sync = network.api_prefix + "/sync"
    with ThreadPoolExecutor(6) as pool:
        agents, others = ({name: pool.submit(probe, request) for name, request in probes(path).items()}
                          for path in (sync, sync.removeprefix("/_klv")))
    for name in agents:
        (agent_time, agent_answer), (other_time, other_answer) = agents[name].result(), others[name].result()
        assert agent_answer == other_answer and agent_answer.startswith(b"HTTP/1.1 404 Not Found"), name
        assert abs(agent_time - other_time) < 1 + 0.2 * other_time, name


@contextlib.contextmanager
def second_front(node, wrapper=""):
    """Fronts of their own on other ports, and the socket that they take for WireGuard."""
    with node.network():
        wireguard = socket.socket(type=socket.SOCK_DGRAM)
    wireguard.bind(("127.0.0.1", 9000))
    wireguard.settimeout(PATIENCE)
    command = (
        f"exec {wrapper} klv-node serve --params {ETC}/obfs.conf --tls-cert {ETC}/tls.crt --tls-key {ETC}/tls.key"
        " --udp-listen 0.0.0.0:9001 --tls-listen 0.0.0.0:9443 --upstream 127.0.0.1:9000"
    )
    with wireguard, node.spawn(command, name="second-front") as front:
        front.wait_for_log("tls front up")
        yield front, wireguard


def test_the_token_may_come_a_byte_to_a_record(node, stranger):
    values = [int(value) for value in re.findall(r"= (\d+)", node.read(f"{ETC}/obfs.conf"))]
    token = hashlib.blake2s(b"klv-tls-auth-v1" + struct.pack("<11I", *values)).digest()
    with second_front(node) as (_, wireguard), connect_tls(stranger, node.address, 9443) as client:
        for byte in token + b"\0\7\0\2hipad":
            client.send(bytes([byte]))
        message, inside = wireguard.recvfrom(2048)
        assert message == b"hi"
        wireguard.sendto(b"hello", inside)
        wait_for(lambda: client.recv(4096)[2:9] == b"\0\5hello", "the answer")


def test_strangers_who_use_up_its_descriptors_do_not_end_it(node, stranger):
    limit = 64 + 4 * int(node.output("getconf _NPROCESSORS_ONLN"))
    with second_front(node, f"prlimit --nofile={limit}") as (front, _):
        with contextlib.ExitStack() as held:
            for _ in range(limit):
                held.enter_context(connect(stranger, node.address, 9443))
            front.wait_for_log("Too many open files")
        assert "404 Not Found" in stranger.output(f"curl -ksS https://{node.address}:9443/")


def test_a_crowd_of_slow_heads_keeps_no_tunnel_or_web_client_out(lab, network, node, laptop):
    crowd, browser = lab.host("crowd"), lab.host("browser")

    def tunnel_carries_traffic():
        with BareTunnel(laptop, network.config(), "tls") as tunnel:
            tunnel.wait_for_handshake()
            return laptop.seen_as(timeout=PATIENCE) == node.address

    assert tunnel_carries_traffic()  # The control, with no crowd.
    with SlowHeads(crowd, node.address, 4096) as heads:
        assert tunnel_carries_traffic()
        page = browser.output(f"curl -ksSi https://{node.address}/")
        assert page.startswith("HTTP/1.1 404 Not Found") and "<center>nginx</center>" in page
        # One address holds only so many, and the newest stay.
        wait_for(lambda: heads.ended >= 4096 - 256, "the oldest heads to be let go")


def test_a_slow_head_is_answered_within_the_time_for_a_whole_head(node, stranger):
    with connect_tls(stranger, node.address) as client:
        client.sendall(b"GET / HTTP/1.1\r\nHost: example.com\r\n")
        started, answer = time.monotonic(), b""
        client.settimeout(2)
        # A byte every 2 s would keep each read of the head short, and the head open for ever.
        while not answer and time.monotonic() - started < 3 * HEAD_TIME:
            client.sendall(b"x")
            with contextlib.suppress(TimeoutError):
                answer = client.recv(22)
    assert answer == b"HTTP/1.1 404 Not Found"
    assert time.monotonic() - started < HEAD_TIME + 5
