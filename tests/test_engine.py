"""The engine against an independent WireGuard, and with the real kernel's view of its packets."""

import base64
import hashlib
import re
import socket
import ssl

import pytest

from lab import BUILD, wait_for
from lab.bare_tunnel import BareTunnel
from lab.waiting import PATIENCE

SERVER, DEVICE = "10.9.0.1", "10.9.0.2"
PORT = 51820


class WireGuardServer:
    """wireguard-go with one peer, whose traffic it lets out to the lab's internet."""

    def __init__(self, host):
        self.host = host
        self.device_key = host.output("wg genkey")
        host.run("umask 077; wg genkey > /run/key; wg genkey > /run/other-key")
        host.sysctl({"net.ipv4.ip_forward": 1})
        host.run("iptables -t nat -A POSTROUTING -o eth0 -j MASQUERADE")

    def restart(self):
        peer = self.host.output("wg pubkey", input=self.device_key)
        self.host.run("ip link del wg0", check=False)
        wait_for(lambda: not self.host.listens(PORT, "udp"), "the old interface to go")
        self.host.run(
            f"ip link add wg0 type wireguard && ip address add {SERVER}/24 dev wg0 && ip link set wg0 mtu 1380 up"
            f" && wg set wg0 listen-port {PORT} private-key /run/key peer {peer} allowed-ips {DEVICE}/32"
        )
        self.host.wait_for_port(PORT, "udp")

    def discard_sessions(self):
        """Unlike a restart, this keeps the device's endpoint."""
        self.host.run("wg set wg0 private-key /run/other-key && wg set wg0 private-key /run/key")

    @property
    def device_endpoint(self):
        return self.host.output("wg show wg0 endpoints").split()[1]

    def config(self, endpoint=None):
        return (
            f"[Interface]\nPrivateKey = {self.device_key}\nAddress = {DEVICE}/32\n[Peer]\n"
            f"PublicKey = {self.host.output('wg pubkey < /run/key')}\n"
            f"Endpoint = {endpoint or self.host.address}:{PORT}\n"
        )


@pytest.fixture(scope="module")
def server(lab):
    return WireGuardServer(lab.host("server"))


@pytest.fixture(scope="module")
def laptop(lab):
    return lab.lan().host("laptop")


@pytest.fixture
def tunnel(server, laptop):
    server.restart()
    with BareTunnel(laptop, server.config()) as tunnel:
        yield tunnel.wait_for_handshake()


def handshakes(capture):
    """The handshake messages of plain WireGuard, in order."""
    names = {b"\1\0\0\0": "initiation", b"\2\0\0\0": "response", b"\3\0\0\0": "cookie"}
    return [
        f"{names[packet.payload[:4]]} {'out' if packet.outgoing else 'in'}"
        for packet in capture.packets(protocol="udp")
        if packet.payload[:4] in names
    ]


def wait_for_ping(host, address):
    wait_for(lambda: host.pings(address), f"{address} to answer {host.name}")


def test_traffic_goes_both_ways_unchanged_and_is_counted(lab, server, laptop, tunnel):
    size = 5_000_000
    assert laptop.seen_as(timeout=20) == server.host.address
    assert laptop.output(f"curl -s {lab.site.url}bytes/{size} | sha256sum").startswith(lab.site.sha256_of_bytes(size))
    for payload in (0, 1, 1349, 1352, 4000):
        server.host.run("ping", "-c1", "-W20", f"-s{payload}", DEVICE)
    stats = tunnel.stats()
    assert size < stats.rx < 2 * size and 0 < stats.tx < size


def test_the_peer_may_begin_a_handshake(server, laptop, tunnel):
    wait_for_ping(laptop, SERVER)
    with laptop.capture() as capture:
        server.discard_sessions()
        wait_for_ping(server.host, DEVICE)
    assert handshakes(capture)[-2:] == ["initiation in", "response out"]


def test_a_rekey_loses_no_packet_and_a_long_sleep_leaves_no_key(laptop, tunnel):
    for seconds in (120, 3600):
        wait_for_ping(laptop, SERVER)
        # The server takes only so many initiations a second.
        wait_for(lambda: tunnel.stats().handshake_ms > 1000, "the session to age")
        with laptop.capture() as capture:
            tunnel.skip(seconds)
            replies = re.findall(r"icmp_seq=(\d+)", laptop.output(f"ping -c20 -i0.01 -w60 {SERVER}"))
            assert replies[:20] == [str(number) for number in range(1, 21)]
            wait_for(lambda: tunnel.stats().handshake_ms < seconds * 1000, "a new session")
        assert handshakes(capture)[:2] == ["initiation out", "response in"]


def test_it_finds_its_way_back_to_a_peer_that_restarted(server, laptop, tunnel):
    server.restart()
    assert not laptop.pings(SERVER)
    tunnel.skip(15)
    wait_for_ping(laptop, SERVER)


def test_it_follows_a_change_of_path_without_a_handshake(lab, server):
    home, cafe = lab.lan("old"), lab.lan("new")
    rover = home.host("rover")
    server.restart()
    with BareTunnel(rover, server.config()):
        wait_for_ping(rover, SERVER)
        cafe.attach(rover, "eth1", metric=50)
        with rover.capture("eth1") as capture:
            wait_for_ping(rover, SERVER)
        assert server.device_endpoint.startswith(f"{cafe.address}:")
        assert handshakes(capture) == []


def test_a_named_endpoint_is_looked_up_again_and_tried_from_a_new_port(lab, server, laptop):
    server.restart()
    with laptop.capture() as capture, BareTunnel(laptop, server.config("node.example"), routes=[SERVER]) as tunnel:
        tunnel.process.wait_for_log("node.example")
        lab.dns.records["node.example"] = [lab.site.address]
        tunnel.skip(6)
        wait_for(lambda: handshakes(capture), "an initiation to the wrong address")
        lab.dns.records["node.example"] = [server.host.address]
        tunnel.skip(15)
        wait_for_ping(laptop, SERVER)
    assert len({packet.source_port for packet in capture.packets(outgoing=True, destination_port=PORT)}) > 1


def test_private_names_are_answered_here_and_bypassed_domains_are_learned(lab, laptop, tunnel):
    lab.dns.records["www.bank.example"] = ["192.0.2.7"]
    tunnel.set_names("wiki=10.9.0.7")
    tunnel.set_bypass("bank.example")

    assert laptop.output("dig +short @1.1.1.1 WiKi.internal") == "10.9.0.7"
    empty_answer = laptop.output("dig +dnssec @1.1.1.1 wiki.internal AAAA")
    assert all(text in empty_answer for text in ["status: NOERROR", "ANSWER: 0", "EDNS: version: 0, flags: do;"])
    assert "status: NXDOMAIN" in laptop.output("dig @1.1.1.1 other.internal")
    assert not laptop.succeeds("dig +tcp +time=1 +tries=1 @1.1.1.1 wiki.internal")
    laptop.run(f"ip address add fd00:9::2/64 dev {tunnel.interface} nodad")
    assert laptop.output("dig +short @fd00:9::53 wiki.internal") == "10.9.0.7"

    assert laptop.output("dig +short +tcp @1.1.1.1 www.bank.example") == "192.0.2.7"
    assert laptop.output("dig +short @1.1.1.1 www.bank.example") == "192.0.2.7"
    assert "learned 192.0.2.7\n" in tunnel.process.log
    assert not [query for query in lab.dns.queries if query.name.endswith("internal")]


class TlsServer:
    """Speaks TLS with a certificate of its own, and reports what a client says first."""

    def __init__(self, server):
        self.server = server
        host = server.host
        host.run("openssl req -x509 -newkey ed25519 -nodes -subj /CN=node -keyout /run/tls.key -out /run/tls.pem")
        self.pin = hashlib.sha256(ssl.PEM_cert_to_DER_cert(host.read("/run/tls.pem"))).digest()
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(host.path("/run/tls.pem"), host.path("/run/tls.key"))

    def config(self, pin):
        lines = dict(Jc=3, Jmin=40, Jmax=90, S1=20, S2=30, S3=40, S4=10, H1=11111, H2=22222, H3=33333, H4=44444)
        lines |= {"TlsEndpoint": f"{self.server.host.address}:443", "TlsServerName": "node.example"}
        lines["TlsPin"] = base64.b64encode(pin).decode()
        return self.server.config() + "".join(f"{key} = {value}\n" for key, value in lines.items())

    def first_bytes(self):
        with self.server.host.network():
            listener = socket.create_server(("", 443))
        with listener:
            listener.settimeout(PATIENCE)
            connection, _ = listener.accept()
        connection.settimeout(PATIENCE)
        with self.context.wrap_socket(connection, server_side=True) as stream:
            return stream.recv(32)


def test_tls_reconnects_by_itself_and_a_wrong_pin_gets_no_token(server, laptop):
    front = TlsServer(server)
    with BareTunnel(laptop, front.config(front.pin), "tls") as tunnel:
        tunnel.process.wait_for_log("Connection refused")
        token = front.first_bytes()
        assert len(token) == 32 and front.first_bytes() == token

    with BareTunnel(laptop, front.config(bytes(32)), "tls") as tunnel:
        with pytest.raises(ssl.SSLError, match="BAD_CERTIFICATE"):
            front.first_bytes()
        tunnel.process.wait_for_log("node certificate does not match the pin")


def test_the_library_exports_the_c_interface_and_nothing_else(laptop):
    declared = set(re.findall(r"KLV_EXPORT [^(]*\b(klv_\w+)\(", (BUILD.parent / "core/bridge/klv.h").read_text()))
    exported = set(laptop.output("nm -Dj --defined-only /opt/build/lib/libklv.so").split())
    assert {name for name in declared if name.startswith("klv_tunnel_")} <= exported <= declared
