"""The app's tunnel controller, as an ordinary user, driving the real extension."""

import contextlib
import hashlib
import re
import socket
import subprocess

import pytest

from lab import wait_for
from lab.desktop import PasswordPrompt, Session
from lab.device import EXTENSION, INTERFACE, HostClient
from lab.home import Home
from lab.light_node import LightNode
from lab.network import Network, Refused

INSTALLED = f"/usr/local/libexec/kalvoren/{EXTENSION}"
PAUSED = "Internet is paused until the VPN is back."
EXPOSED = "Apps may go out without the VPN and show your real location."


class Laptop(Session):
    def __init__(self, home, machine):
        super().__init__(machine)
        self.member = home.member(machine)

    def use(self, app, network=None):
        network = network or self.member
        assert app.call("tunnel.config", text=network.config(), name=f"network:{network.id}")

    def connect(self, app, kill_switch="whileConnected"):
        app.call("tunnel.kill_switch", mode=kill_switch)
        app.call("tunnel.connect")
        return app.tunnel(status="connected")

    def provider(self):
        return self.machine.output("pgrep", "--full", "^[^ ]* provider$", check=False)

    def kill_provider(self):
        self.machine.run("kill", "-KILL", self.provider())

    def seen_as(self):
        return self.machine.seen_as(timeout=10)

    @contextlib.contextmanager
    def fresh_app(self):
        """With the extension allowed, the network chosen and every setting as new."""
        self.run("rm", "-f", f"{self.home}/.config/Kalvoren/preferences.json")
        self.dismiss_notifications()
        with self.drive() as app:
            app.activate()
            self.use(app)
            yield app


@pytest.fixture(scope="module")
def home(lab):
    return Home(lab)


@pytest.fixture(scope="module")
def laptop(home):
    return Laptop(home, home.lan.host("laptop"))


@pytest.fixture(scope="module")
def systemd_laptop(lab, home):
    machine = lab.systemd_host("systemd-laptop")
    home.lan.attach(machine)
    return Laptop(home, machine)


@pytest.fixture
def app(laptop):
    with laptop.fresh_app() as app:
        yield app
        app.call("tunnel.disconnect")
        wait_for(lambda: not laptop.provider(), "the provider to end")


@pytest.mark.parametrize("with_systemd", [False, True])
def test_the_tunnel_outlives_the_app_and_its_extension_is_replaced_only_while_down(lab, home, with_systemd, request):
    laptop = request.getfixturevalue("systemd_laptop") if with_systemd else Laptop(home, home.lan.host("fresh"))
    machine = laptop.machine

    def running_extension():
        host = machine.output("pgrep", "--full", f"^{INSTALLED} host")
        return machine.output("sha256sum", f"/proc/{host}/exe").split()[0]

    with laptop.drive() as app:
        app.tunnel(extension="notInstalled", icon="setup")
        laptop.approve(False)
        app.call("tunnel.activate")
        assert f"sudo /opt/build/bin/{EXTENSION} install" in app.tunnel(extension="failed")["extension_failure"]
        assert not machine.path(INSTALLED).exists()

        laptop.approve()
        app.activate()
        assert machine.output("stat", "--format=%U %a", INSTALLED) == "root 755"
        laptop.use(app)
        since = laptop.connect(app)["since"]
        size = 20_000_000
        download = laptop.spawn(f"curl -sS --limit-rate 5M {lab.site.url}bytes/{size} | sha256sum")
        wait_for(lambda: app.tunnel()["received"] > 100_000, "the download to show in the counters")

    key = laptop.member.wg_private
    assert laptop.secret("tunnel") == key
    assert not machine.succeeds("grep", "-rF", key, laptop.home)
    provider, older = laptop.provider(), running_extension()

    machine.run(f"mkdir /opt/newer && cd /opt/build/bin && cp app-driver {EXTENSION} /opt/newer")
    machine.run(f"echo >>/opt/newer/{EXTENSION}")
    newer = hashlib.sha256(machine.path(f"/opt/newer/{EXTENSION}").read_bytes()).hexdigest()
    with laptop.drive("/opt/newer/app-driver") as app:
        app.tunnel(status="connected", since=since, node="berlin", pending=None, update_pending=True)
        download.wait()
        assert download.log.split()[0] == lab.site.sha256_of_bytes(size)
        assert (laptop.provider(), running_extension()) == (provider, older)

        with machine.spawn("ping", "-qi0.01", lab.site.address), machine.capture() as replacing:
            app.call("tunnel.reconnect")
            app.tunnel(status="connected", extension="active", update_pending=False, error=None)
        assert not replacing.packets(outgoing=True, destination=lab.site.address)
        assert running_extension() == newer
        assert laptop.seen_as() == home.node.address
        assert laptop.notifications() == []
        app.call("tunnel.disconnect")
        app.tunnel(status="disconnected", icon="off")
    assert laptop.seen_as() == home.lan.address


@pytest.mark.parametrize(
    "mode, rules, notice",
    [("off", [], EXPOSED), ("whileConnected", [], PAUSED), ("whileConnected", ["198.51.100.0/24"], EXPOSED)],
)
def test_a_killed_provider_is_announced_as_what_it_means(home, laptop, app, mode, rules, notice):
    app.call("tunnel.bypass", rules=rules)
    laptop.connect(app, mode)
    laptop.kill_provider()

    assert app.tunnel(status="disconnected")["error"]
    assert laptop.wait_for_notification("The VPN dropped") == notice
    assert laptop.seen_as() == (None if notice == PAUSED else home.lan.address)

    app.call("tunnel.kill_switch", mode="off")
    app.tunnel(locked=False)
    assert laptop.seen_as() == home.lan.address


def test_the_next_run_of_the_app_takes_back_the_notice_of_the_last(laptop):
    with laptop.fresh_app() as app:
        laptop.connect(app, "off")
        laptop.kill_provider()
        laptop.wait_for_notification("The VPN dropped")

    with laptop.drive() as app:
        laptop.connect(app, "off")
        wait_for(lambda: laptop.notifications() == [], "the notice of the drop to go")
        app.call("tunnel.disconnect")
        wait_for(lambda: not laptop.provider(), "the provider to end")


def test_figures_that_the_tunnel_stops_sending_are_shown_as_not_current(home, laptop, app):
    laptop.connect(app)
    provider = laptop.provider()
    laptop.machine.run("kill", "-STOP", provider)
    try:
        app.tunnel(figures_current=False)
    finally:
        laptop.machine.run("kill", "-CONT", provider)

    before = app.tunnel(figures_current=True)["received"]
    assert laptop.seen_as() == home.node.address
    wait_for(lambda: app.call("tunnel.state")["received"] > before, "the next figures")


def test_always_on_returns_as_it_was_last_switched(lab, home, laptop, app):
    work = Network.create(laptop.machine, "Work")
    oslo = LightNode(lab, "oslo", work)
    laptop.machine.sysctl({"net.ipv4.ping_group_range": "0 65535"})  # The probe then needs no help from the host.
    laptop.connect(app, "always")
    provider = laptop.provider()

    app.call("tunnel.transport", kind="tls")
    laptop.use(app, work)
    app.tunnel(node="oslo", pending=None, pending_restart=False, answers=True)
    assert laptop.seen_as() == oslo.address
    assert laptop.provider() == provider

    with laptop.machine.capture() as capture:
        laptop.kill_provider()
        wait_for(lambda: laptop.provider() not in ("", provider), "a start on demand")
        wait_for(lambda: laptop.seen_as() == oslo.address, "traffic to flow again")
    assert {packet.protocol for packet in capture.packets(outgoing=True, destination=oslo.address)} == {"tcp"}
    assert not capture.packets(outgoing=True, destination=lab.site.address)
    app.tunnel(status="connected", node="oslo", pending=None, error=None)
    wait_for(lambda: laptop.notifications() == [], "the notice of the drop to go")
    assert ("The VPN dropped", PAUSED) in laptop.notified()


def test_nothing_leaks_between_the_stop_and_the_start_of_a_reconnect(lab, home, laptop, app):
    laptop.connect(app)
    provider = laptop.provider()
    with laptop.machine.spawn("ping", "-qi0.001", lab.site.address):
        with laptop.machine.capture() as reconnecting:
            app.call("tunnel.reconnect")
            wait_for(lambda: laptop.provider() not in ("", provider), "the new provider")
            wait_for(lambda: laptop.seen_as() == home.node.address, "traffic to flow again")
        with laptop.machine.capture() as control:
            app.call("tunnel.disconnect")
            wait_for(lambda: control.packets(outgoing=True, destination=lab.site.address), "pings in the clear")
    assert not reconnecting.packets(outgoing=True, destination=lab.site.address)


def test_a_failed_start_shows_the_extensions_reason(laptop, app):
    without_tls = "".join(line for line in laptop.member.config().splitlines(True) if not line.startswith("Tls"))
    app.call("tunnel.config", text=without_tls, name="by hand")
    app.call("tunnel.transport", kind="tls")
    app.call("tunnel.connect")
    app.tunnel(
        status="disconnected",
        error="This server's config has nothing for the Disguised mode. Choose Fast, or install the server again.",
    )


def test_a_silenced_node_is_reported_and_reported_back(home, laptop, app):
    laptop.machine.sysctl({"net.ipv4.ping_group_range": "1 0"})
    laptop.connect(app)
    app.tunnel(answers=True)

    home.node.run("iptables -I INPUT -p udp -j DROP")
    app.call("clock.skip", seconds=13)
    app.tunnel(silent=True, icon="silent")
    assert laptop.wait_for_notification("berlin isn't responding").endswith("Your IP stays hidden.")

    home.node.run("iptables -D INPUT -p udp -j DROP")
    app.tunnel(silent=False, icon="connected")
    laptop.wait_for_notification("berlin is back")
    assert "berlin isn't responding" not in dict(laptop.notifications())


def test_a_direct_apps_destination_is_learned_but_never_the_dns_server(lab, home, laptop, app):
    bank = lab.add_site("bank.example")
    laptop.machine.run("cp /usr/bin/bash /usr/local/bin/banking")
    banking = laptop.install_application("Banking", "banking")
    app.call("tunnel.direct", app=banking, on=True)
    laptop.connect(app)

    hold = "exec 3<>/dev/udp/{}/53 4<>/dev/tcp/{}/80; echo open; read"
    with (
        laptop.spawn("bash", "-c", hold.format(lab.dns.address, lab.site.address), stdin=subprocess.PIPE) as other,
        laptop.spawn("banking", "-c", hold.format(lab.dns.address, bank.address), stdin=subprocess.PIPE),
    ):
        other.wait_for_log("open")
        app.tunnel(direct_apps={banking: [bank.address]})
    wait_for(lambda: laptop.machine.seen_as(bank) == home.lan.address, "the next connection to go direct")

    with laptop.machine.capture() as capture:
        assert laptop.machine.fetch(f"http://{lab.site.name}/") == home.node.address
    assert not capture.packets(outgoing=True, destination=lab.dns.address)

    app.call("tunnel.direct", app=banking, on=False)
    wait_for(lambda: laptop.machine.seen_as(bank) == home.node.address, "the bank to come back into the tunnel")


SENDER = """
import socket, sys, time
site = sys.argv[1]
if sys.argv[2] == "datagrams":
    # Unconnected, as most voice and game clients send.
    udp = socket.socket(type=socket.SOCK_DGRAM)
    while True:
        udp.sendto(b"hello", (site, 7002))
        time.sleep(0.05)
with socket.create_connection((site, 80)) as tcp:
    tcp.sendall(b"GET / HTTP/1.0\\r\\n\\r\\n")
    time.sleep(0.05)
print("closed", flush=True)
input()
"""


def test_a_direct_app_is_learned_however_briefly_and_from_whatever_socket_it_sends(lab, home, laptop, app):
    voice, shop = lab.add_site("voice.example"), lab.add_site("shop.example")
    for program in ("voice", "shop", "other"):
        laptop.machine.write(f"/usr/local/bin/{program}", SENDER, mode=0o755)
    direct = {}
    for name in ("voice", "shop"):
        direct[name] = laptop.install_application(name.title(), f"python3 /usr/local/bin/{name}")
        app.call("tunnel.direct", app=direct[name], on=True)
    laptop.connect(app)

    def receiver(site):
        with site.host.network():
            udp = socket.socket(type=socket.SOCK_DGRAM)
        udp.bind(("", 7002))
        udp.settimeout(10)
        return udp

    def source(udp):
        return udp.recvfrom(100)[1][0]

    with (
        receiver(voice) as voice_datagrams,
        receiver(lab.site) as other_datagrams,
        laptop.spawn("python3", "/usr/local/bin/other", lab.site.address, "datagrams"),
        laptop.spawn("python3", "/usr/local/bin/other", lab.site.address, "connection") as other,
        laptop.spawn("python3", "/usr/local/bin/voice", voice.address, "datagrams"),
        laptop.spawn("python3", "/usr/local/bin/shop", shop.address, "connection") as brief,
    ):
        assert source(voice_datagrams) == home.node.address
        wait_for(lambda: source(voice_datagrams) == home.lan.address, "the voice datagrams to leave directly")
        brief.wait_for_log("closed")
        other.wait_for_log("closed")
        app.tunnel(direct_apps={direct["voice"]: [voice.address], direct["shop"]: [shop.address]})
        assert wait_for(lambda: shop.callers) == [home.node.address]
        assert laptop.machine.seen_as(shop) == home.lan.address

        assert source(other_datagrams) == home.node.address
        assert laptop.seen_as() == home.node.address


TRANSFER = """
import socket, sys
tcp = socket.create_connection((sys.argv[1], 7000))
tcp.sendall(bytes(300_000))
tcp.recv(70_000, socket.MSG_WAITALL)
udp = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
udp.connect(("::ffff:" + sys.argv[1], 7001))
for _ in range(20):
    udp.send(bytes(1000))
    udp.recv(2000)
print("done", flush=True)
input()
"""


def test_the_byte_counts_match_known_transfers(lab, home, laptop, app):
    laptop.connect(app)
    with lab.site.host.network():
        listener, datagrams = socket.create_server(("", 7000)), socket.socket(type=socket.SOCK_DGRAM)
    datagrams.bind(("", 7001))
    for server in (listener, datagrams):
        server.settimeout(60)

    client = laptop.spawn("python3", "-c", TRANSFER, lab.site.address, stdin=subprocess.PIPE)
    with listener, datagrams, client, listener.accept()[0] as stream:
        stream.recv(300_000, socket.MSG_WAITALL)
        stream.sendall(bytes(70_000))
        for _ in range(20):
            datagrams.sendto(bytes(300), datagrams.recvfrom(2000)[1])
        client.wait_for_log("done")
        sockets = app.call("sockets.sample")

    common = {"process": "python3", "app": None, "carrier": False, "remote": lab.site.address, "interface": INTERFACE}
    assert [each for each in sockets if each["process"] == "python3"] == [
        {**common, "proto": "TCP", "port": "7000", "out": 300_000, "in": 70_000},
        {**common, "proto": "UDP", "port": "7001", "out": 20_000, "in": 6000},
    ]
    [carrier] = (each for each in sockets if each["carrier"])
    assert carrier["interface"] == "eth0" and carrier["out"] > 320_000


def test_the_probe_is_lent_no_raw_socket_which_could_forge_any_packet(laptop, app):
    laptop.connect(app)
    node = re.search(r"NodeAddress = (\S+)", laptop.member.config())[1]
    with contextlib.closing(HostClient(laptop.machine)) as host, host.echo_socket(node) as lent:
        assert lent.family == socket.AF_UNIX
        lent.settimeout(60)
        lent.send(bytes.fromhex("0800 f7fd 0001 0001"))
        assert lent.recv(512) == bytes.fromhex("0000 fffd 0001 0001")


def test_a_low_port_is_lent_on_the_tunnel_alone(laptop, app):
    with pytest.raises(Refused, match="The tunnel is not running"):
        app.call("sockets.listen", port=80)
    laptop.connect(app)
    app.call("sockets.listen", port=80)
    listening = laptop.machine.output("ss", "-Hltn", "sport = :80").split()[3]
    assert listening == f"{laptop.member.device['ip']}%{INTERFACE}:80"


def test_the_time_zone_fix_reaches_the_system(systemd_laptop):
    machine = systemd_laptop.machine
    machine.run("timedatectl set-timezone Asia/Tokyo")
    systemd_laptop.approve(False)
    with systemd_laptop.drive(env={"LANG": "fr_FR.UTF-8"}) as app:
        systemd_laptop.use(app)
        location = app.tunnel()["location"]
        assert location["timezone"] == "Asia/Tokyo is in Japan. Every site can read it."
        assert location["region"] == "Set to France."

        prompt = PasswordPrompt(systemd_laptop, "app-driver")
        fix = app.start("tunnel.fix_location", row="timezone")
        prompt.dismiss()
        fix.result()
        assert app.tunnel(error=None)["location"] == location

        systemd_laptop.approve()
        app.call("tunnel.fix_location", row="timezone")
        assert machine.output("timedatectl show --value --property=Timezone") == "Europe/Berlin"
        assert app.tunnel(error=None)["location"]["timezone"] == "Europe/Berlin matches Germany."

        machine.run("timedatectl set-timezone Europe/Oslo")
        wait_for(lambda: "Norway" in app.tunnel()["location"]["timezone"], "a change from outside to be noticed")


def test_a_locked_keyring_is_not_an_empty_one(laptop, app):
    assert app.call("keychain.get", account="a") is None
    for secret in ("first", "второй"):
        app.call("keychain.set", account="a", secret=secret)
    assert laptop.secret("a") == "второй"

    laptop.lock_keyring()
    for op, account in [("get", "a"), ("get", "unknown"), ("set", "a"), ("remove", "a")]:
        with pytest.raises(Refused, match="the keyring is locked"):
            app.call(f"keychain.{op}", account=account, secret="lost")
    assert not app.call("keychain.available")

    laptop.unlock_keyring()
    wait_for(lambda: app.call("keychain.available"), "the notice of unlocking")
    assert app.call("keychain.get", account="a") == "второй"
    app.call("keychain.remove", account="a")
    assert app.call("keychain.get", account="a") is None


def test_a_notifications_body_carries_no_markup(laptop, app):
    app.call("notify", identifier="join-1", title="New device", body="<b>Bob</b> & co")
    assert laptop.wait_for_notification("New device") == "&lt;b&gt;Bob&lt;/b&gt; &amp; co"


def test_always_on_comes_up_with_the_machine(lab, home):
    machine = lab.systemd_host("rebooting")
    home.lan.attach(machine)
    laptop = Laptop(home, machine)
    with laptop.drive() as app:
        app.activate()
        laptop.use(app)
        laptop.connect(app, "always")
    machine.reboot()
    wait_for(lambda: machine.fetch(f"http://{lab.site.name}/") == home.node.address, "the tunnel to carry traffic")


HOLDER = """
import socket, sys
# Ports that other programs may share: one that allows it, and one that takes no IPv4.
shared = socket.socket(type=socket.SOCK_DGRAM)
shared.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
shared.bind(("", 7100))
only6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
only6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
only6.bind(("::", 7101))
own = socket.socket(type=socket.SOCK_DGRAM)
print("bound", flush=True)
for site in sys.stdin:
    own.sendto(b"mine", (site.strip(), 7002))
"""

SHARER = """
import socket, sys
udp = socket.socket(type=socket.SOCK_DGRAM)
udp.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
udp.bind(("", int(sys.argv[2])))
udp.sendto(b"theirs", (sys.argv[1], 7002))
"""


def test_a_port_that_a_direct_app_could_share_teaches_nothing(lab, home, laptop, app):
    first, last = lab.add_site("first.example"), lab.add_site("last.example")
    lures = [lab.add_site(f"lure{number}.example") for number in range(3)]
    laptop.machine.write("/usr/local/bin/holder", HOLDER, mode=0o755)
    laptop.machine.write("/usr/local/bin/sharer", SHARER, mode=0o755)
    if not laptop.machine.succeeds("id neighbour"):
        laptop.machine.add_user("neighbour")
    holder = laptop.install_application("Holder", "python3 /usr/local/bin/holder")
    app.call("tunnel.direct", app=holder, on=True)
    laptop.connect(app)

    def receiver(site):
        with site.host.network():
            udp = socket.socket(type=socket.SOCK_DGRAM)
        udp.bind(("", 7002))
        udp.settimeout(10)
        return udp

    with contextlib.ExitStack() as stack:
        received = [stack.enter_context(receiver(lure)) for lure in lures]
        direct = stack.enter_context(laptop.spawn("python3", "/usr/local/bin/holder", stdin=subprocess.PIPE))
        direct.wait_for_log("bound")

        def send_from_the_direct_app(site):
            direct.popen.stdin.write(f"{site.address}\n".encode())
            direct.popen.stdin.flush()

        # The control: what the app sends itself is learned, and so would what others send if it were counted.
        send_from_the_direct_app(first)
        app.tunnel(direct_apps={holder: [first.address]})
        laptop.run("python3", "/usr/local/bin/sharer", lures[0].address, "7100")
        laptop.machine.run("python3", "/usr/local/bin/sharer", lures[1].address, "7100", user="neighbour")
        laptop.run("python3", "/usr/local/bin/sharer", lures[2].address, "7101")
        send_from_the_direct_app(last)
        app.tunnel(direct_apps={holder: [first.address, last.address]})
        assert [udp.recvfrom(100)[1][0] for udp in received] == [home.node.address] * 3
    wait_for(lambda: laptop.machine.seen_as(last) == home.lan.address, "the direct app's own site to leave directly")
    assert laptop.machine.seen_as(lures[0], timeout=10) == home.node.address
