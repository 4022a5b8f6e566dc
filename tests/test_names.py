"""One device names its services in the real windows, and another reaches them through the tunnel."""

import contextlib
import hashlib
import http.server
import random
import socket
import socketserver
import ssl

import pytest

from lab import wait_for
from lab.bare_tunnel import BareTunnel
from lab.desktop import Session
from lab.device import Device
from lab.light_node import LightNode
from lab.network import Network
from lab.serving import TcpServer, serving
from lab.waiting import PATIENCE
from lab.windows import Windows, give_network

WAITING = "Starts when Kalvoren is on and uses this network"
#: The local ports of each name's plain and secure site.
SITES = {"wiki": (8001, 8441), "blog": (8002, 8442)}
ECHO_PORT, ECHO_LOCAL_PORT = 7, 8007


class Greeting(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.end_headers()
        self.wfile.write(self.server.owner.encode())

    def log_message(self, *_):
        pass


def secure(context):
    class SecureServer(TcpServer):
        def finish_request(self, request, client_address):
            with context.wrap_socket(request, server_side=True) as secured:
                super().finish_request(secured, client_address)
                secured.unwrap()

    return SecureServer


class LateEcho(socketserver.StreamRequestHandler):
    """Greets, and gives everything back only once the caller has finished sending."""

    def handle(self):
        self.wfile.write(b"!")
        self.wfile.write(self.rfile.read())


class Rig:
    """`laptop` runs the app as an ordinary member and has the services; `phone` is another person's."""

    def __init__(self, lab):
        self.lan = lab.lan()
        self.laptop, self.phone = self.lan.host("laptop"), lab.lan("cafe").host("phone")
        self.network = network = Network.create(lab.host("owner"))
        node = LightNode(lab, "berlin", network)
        self.visitor, member = network.admit(self.phone), network.admit(self.laptop)
        self.address = member.device["ip"]
        for device in (self.visitor, member):
            node.wait_for_peer(device.device["ip"])
        self._start_services(lab)

        self.device = lab.own(Device(self.phone))
        self.device.connect(self.visitor.config())
        session = Session(self.laptop)
        give_network(session, member)
        self.app = lab.own(Windows(session))
        self.app.activate()
        self.app.open()
        self.app.click("Overview")
        self.app.click("Use")
        self.app.tunnel(node="berlin")
        self.app.click("Domains")

    def _start_services(self, lab):
        pem = "/run/site.pem"
        self.laptop.run(f"openssl req -x509 -newkey ed25519 -nodes -subj /CN=laptop -keyout {pem} -out {pem}")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.laptop.path(pem))

        def serve(server_type, port, handler, owner=None):
            lab.own(serving(self.laptop, server_type, ("::ffff:127.0.0.1", port), handler, owner))

        for name, (plain, tls) in SITES.items():
            serve(TcpServer, plain, Greeting, name)
            serve(secure(context), tls, Greeting, f"secure {name}")
        serve(TcpServer, ECHO_LOCAL_PORT, LateEcho)

    def add_name(self, name, web="", tcp=None):
        self.app.click("Add a Name…")
        self.app.type("Name", name)
        self.app.type("Web app on localhost port", str(web))
        if tcp:
            self.app.click("Add a Port")
            self.app.type("Port", str(tcp[0]))
            self.app.type("Local port", str(tcp[1]))
        self._save("Add")

    def open_to(self, name, who):
        self.app.click(f"{name}.internal")
        self.app.click(who)
        self._save("Save")

    def _save(self, button):
        self.app.click(button)
        self.app.wait_for_text("Add a Name…")
        self.visitor.sync()
        self.device.command("names", table=self.visitor.names()["table"])

    def wait_for_status(self, status):
        wait_for(lambda: self.app.texts().count(status) == 3, f'every name to read "{status}"')

    def turn_on(self):
        self.wait_for_status(WAITING)
        self.app.click("VPN")
        self.wait_for_status("Serving")
        wait_for(lambda: self.phone.pings(self.address), "the two devices to meet")

    def turn_off(self):
        self.app.click("VPN")
        self.app.tunnel(status="disconnected")

    def visit(self, url, *options):
        return self.phone.fetch(url, "--insecure", *options, timeout=20)

    def call_echo(self, host=None):
        with (host or self.phone).network():
            return socket.create_connection((self.address, ECHO_PORT), PATIENCE)


@pytest.fixture(scope="module")
def rig(lab):
    rig = Rig(lab)
    for name, (plain, tls) in SITES.items():
        rig.add_name(name, plain, (443, tls))
    rig.add_name("echo", tcp=(ECHO_PORT, ECHO_LOCAL_PORT))
    rig.turn_on()
    return rig


def test_names_share_the_web_ports_also_after_a_reconnect(rig):
    def visit_all():
        for name in SITES:
            assert rig.visit(f"http://{name}.internal/") == name
            assert rig.visit(f"https://{name}.internal/") == f"secure {name}"
        assert rig.visit(f"http://{rig.address}/") is None

    visit_all()
    rig.turn_off()
    rig.turn_on()
    visit_all()


def test_only_me_hides_a_name_and_closes_its_port(rig):
    with rig.call_echo() as before:
        assert before.recv(1) == b"!"
        rig.open_to("echo", "Only me")
        with pytest.raises(ConnectionResetError):
            before.recv(1)
    with rig.call_echo() as after:
        assert after.recv(1) == b""

    rig.open_to("wiki", "Only me")
    assert not rig.phone.succeeds("getent", "hosts", "wiki.internal")
    for scheme, port in [("http", 80), ("https", 443)]:
        assert rig.visit(f"{scheme}://wiki.internal/", "--resolve", f"wiki.internal:{port}:{rig.address}") is None
        assert rig.visit(f"{scheme}://blog.internal/")
    for name in ("echo", "wiki"):
        rig.open_to(name, "Everyone")


def test_a_half_closed_transfer_arrives_intact_and_no_descriptor_stays(rig):
    app = rig.laptop.output("pgrep", "window-driver")

    def descriptors():
        return len(rig.laptop.output("ls", f"/proc/{app}/fd").split())

    def echoed(data):
        with rig.call_echo() as call, call.makefile("rb") as answer:
            call.sendall(data)
            call.shutdown(socket.SHUT_WR)
            return answer.read().removeprefix(b"!")

    before = descriptors()
    data = random.randbytes(40_000_000)
    assert hashlib.sha256(echoed(data)).digest() == hashlib.sha256(data).digest()
    for number in range(300):
        assert echoed(b"%d" % number) == b"%d" % number
    wait_for(lambda: descriptors() <= before, "the descriptors to be back")


def test_one_peers_flood_leaves_room_for_the_others(lab, rig):
    tablet = rig.network.admit(lab.lan("library").host("tablet"))
    # Saving the name again brings the new device to this one, which then lets it in.
    rig.open_to("echo", "Everyone")
    with BareTunnel(tablet.host, tablet.config("berlin")) as tunnel, contextlib.ExitStack() as held:
        tunnel.wait_for_handshake()
        flood = [held.enter_context(rig.call_echo()) for _ in range(200)]
        greetings = [call.recv(1) for call in flood]
        assert greetings.count(b"!") == 64 and greetings.count(b"") == 136
        with rig.call_echo(tablet.host) as served:
            assert served.recv(1) == b"!"


def test_a_neighbour_cannot_pose_as_an_allowed_device(rig):
    rig.turn_off()
    rig.app.call("tunnel.kill_switch", mode="off")
    rig.turn_on()
    forged = rig.visitor.device["ip"]
    neighbour = rig.lan.host("neighbour")
    neighbour.run("ip", "address", "add", forged, "dev", "eth0")
    neighbour.run("ip", "route", "add", rig.address, "via", rig.laptop.address, "src", forged)
    rig.laptop.run("ip", "rule", "add", "to", forged, "lookup", "main", "priority", 1)
    rig.laptop.run("ip", "route", "add", forged, "via", neighbour.address)

    # The control: a listener that is bound only to the address takes the neighbour for that device.
    with rig.laptop.network(), socket.create_server((rig.address, 9)) as careless:
        with neighbour.network(), socket.create_connection((rig.address, 9), PATIENCE):
            assert careless.accept()[1][0] == forged
    with pytest.raises(ConnectionRefusedError):
        rig.call_echo(neighbour)
