"""The extension carrying a laptop's real traffic to a real node, watched on the laptop's uplink."""

import base64
import contextlib
import hashlib
import signal
import socket
import socketserver
import struct
import subprocess
import time
import types
from pathlib import Path

import pytest

from lab import wait_for
from lab.device import EXTENSION, INTERFACE, SOCKET, TRANSPORTS, Device, HostRefused
from lab.disk import Disk
from lab.leaks import in_the_clear, provoke
from lab.light_node import LightNode
from lab.namespaces import children
from lab.network import Network
from lab.serving import UdpServer, serving

both_transports = pytest.mark.parametrize("transport", ["udp", "tls"])
UDP_FLOOD = """
import socket, sys, time
flood, end = socket.socket(socket.AF_INET, socket.SOCK_DGRAM), time.monotonic() + float(sys.argv[2])
while time.monotonic() < end:
    try:
        flood.sendto(bytes(1200), (sys.argv[1], 9))
    except OSError:
        pass
"""
SOCKET_BUFFER_LIMITS = ("rmem_max", "wmem_max")

ANNOUNCE_WAKING = """
import ctypes
systemd, bus = ctypes.CDLL("libsystemd.so.0"), ctypes.c_void_p()
systemd.sd_bus_open_system(ctypes.byref(bus))
systemd.sd_bus_request_name(bus, b"org.freedesktop.login1", ctypes.c_uint64(0))
sender = b"/org/freedesktop/login1", b"org.freedesktop.login1.Manager"
systemd.sd_bus_emit_signal(bus, *sender, b"PrepareForSleep", b"b", 0)
systemd.sd_bus_flush(bus)
"""


@pytest.fixture(scope="module")
def world(lab):
    home, cafe = lab.lan("home"), lab.lan("cafe")
    network = Network.create(lab.host("owner"))
    node = LightNode(lab, "node", network)
    node.wait_for_peer(network.device["ip"])
    config = network.config()
    return types.SimpleNamespace(
        home=home, cafe=cafe, printer=home.host("printer"), network=network, node=node, config=config
    )


@pytest.fixture
def laptop(world):
    """Behind a router that also answers its DNS, and strict about the way on which packets come in."""
    laptop = world.home.host("laptop")
    laptop.write("/etc/resolv.conf", f"search home\nnameserver {world.home.gateway}\n")
    laptop.sysctl({"net.ipv4.conf.all.rp_filter": 1})
    # In a namespace these are the machine's, and cannot be written. Files stand in for them, lower than the
    # tunnel needs, so that what the host raises and puts back can be seen.
    for limit in SOCKET_BUFFER_LIMITS:
        laptop.write(f"/run/{limit}", "212992\n")
        laptop.run(f"mount --bind /run/{limit} /proc/sys/net/core/{limit}")
    # Or a packet could still be waiting for the router to be found when a capture ends.
    wait_for(lambda: laptop.seen_as() and laptop.fetch(laptop.lab.site.url6), "the laptop's uplink")
    return laptop


@pytest.fixture
def device(laptop):
    with Device(laptop) as device:
        yield device


@contextlib.contextmanager
def no_leak(laptop, world, interface="eth0"):
    with laptop.capture(interface) as capture:
        yield capture
    assert in_the_clear(capture.packets(), world.node) == set()


def network_state(machine):
    return machine.output(
        "ip -br address; ip rule; ip -6 rule; ip route list table all; ip -6 route list table all; nft list ruleset;"
        " sysctl net.ipv4.conf.all.src_valid_mark net.netfilter.nf_conntrack_acct net.core.rmem_max net.core.wmem_max;"
        " stat -c '%N %a' /etc/resolv.conf; cat /etc/resolv.conf"
    )


def test_without_the_tunnel_the_capture_sees_every_kind_of_leak(lab, world, laptop):
    site, node = lab.site.host, world.node
    expected = {(protocol, host.address) for protocol in ("tcp", "udp", "icmp") for host in (site, node)}
    expected |= {(protocol, site.address6) for protocol in ("tcp", "udp", "icmp6")}
    with laptop.capture() as capture:
        provoke(laptop, world.node)
        wait_for(lambda: in_the_clear(capture.packets(), world.node) >= expected | {"dns"}, "every kind of packet")


@both_transports
def test_ordinary_programs_work_and_nothing_leaves_in_the_clear(lab, world, laptop, device, transport):
    before = network_state(laptop)
    device.connect(world.config, transport)
    with no_leak(laptop, world):
        assert laptop.fetch(f"http://{lab.site.name}/") == world.node.address
        assert laptop.pings(lab.site.address, timeout=10)
        assert laptop.output("dig", "+short", lab.site.name) == lab.site.address
        provoke(laptop, world.node)
    assert laptop.pings(world.printer.address, timeout=10)

    # Large transfers take the offloaded path, in each direction.
    size = 20_000_003
    laptop.run("curl", "-fsSo", "/run/bytes", f"{lab.site.url}bytes/{size}")
    assert laptop.fetch(lab.site.url, "--data-binary", "@/run/bytes", timeout=60) == lab.site.sha256_of_bytes(size)
    with lab.site.host.spawn("iperf3", "--server"):
        lab.site.host.wait_for_port(5201)
        laptop.run("iperf3", "--client", lab.site.address, "--bidir", "--time", 1)

    stats = device.send("stats")
    assert stats["rx"] > size and stats["tx"] > size
    assert [laptop.read(f"/proc/sys/net/core/{limit}").strip() for limit in SOCKET_BUFFER_LIMITS] == ["4194304"] * 2
    assert "0" not in device.provider_status()["Uid"]
    device.disconnect()
    assert [state.status for state in device.client.states] == [
        *("invalid", "disconnected", "connecting", "connected", "disconnecting", "disconnected")
    ]
    assert network_state(laptop) == before


@both_transports
def test_a_download_survives_a_switch_a_new_uplink_and_a_restart_of_the_fronts(lab, world, laptop, device, transport):
    size, other = 16_000_000, {"udp": "tls", "tls": "udp"}[transport]
    laptop.sysctl({"net.ipv4.tcp_rmem": "4096 131072 1000000"})  # Or the kernel fetches it all ahead of time.
    device.connect(world.config, other)
    curl = laptop.spawn("curl", "-fsS", f"{lab.site.url}bytes/{size}", stdout=subprocess.PIPE)
    received = bytearray()

    def download_some():
        received.extend(curl.popen.stdout.read(size // 4))

    with no_leak(laptop, world):
        download_some()
        device.command("transport", value=TRANSPORTS[transport])
        provoke(laptop, world.node)
        download_some()

    world.cafe.attach(laptop, "wlan0", metric=50)
    laptop.run("ip link set eth0 down")
    with no_leak(laptop, world, "wlan0"):
        provoke(laptop, world.node)
        download_some()
        world.node.stop_fronts()
        try:
            if transport == "tls":
                device.wait_for_status("reasserting")
            provoke(laptop, world.node)
        finally:
            world.node.start_fronts()
        download_some()

    assert curl.wait() == 0
    assert hashlib.sha256(received).hexdigest() == lab.site.sha256_of_bytes(size)
    assert device.state.status == "connected"
    assert laptop.pings(world.cafe.gateway, timeout=10)


def test_over_tls_a_flood_on_a_slow_uplink_leaves_an_upload_whole_and_the_tunnel_moving(lab, world, laptop, device):
    # The flood fills the kernel's buffers and then the provider's own, so that its sender waits for room.
    size = 4_000_000
    laptop.run("tc qdisc add dev eth0 root tbf rate 40mbit burst 32k latency 20ms")
    laptop.run(f"head -c {size} /dev/urandom > /run/upload")
    device.connect(world.config, "tls")
    flood = laptop.spawn("python3", "-c", UDP_FLOOD, lab.site.address, "3")
    upload = ["curl", "-fsS", "--max-time", "30", "--data-binary", "@/run/upload", lab.site.url]
    curl = laptop.spawn(*upload, stdout=subprocess.PIPE)
    assert curl.popen.stdout.read().decode().strip() == laptop.output("sha256sum /run/upload").split()[0]
    assert curl.wait() == 0
    flood.wait()
    assert laptop.pings(lab.site.address, timeout=10)
    assert device.state.status == "connected"


def test_a_reload_moves_the_address_and_a_bad_one_changes_nothing(lab, world, laptop, device):
    second = world.network.admit(lab.host("second"))
    world.node.wait_for_peer(second.device["ip"])
    device.connect(world.config)
    with no_leak(laptop, world):
        device.command("config", config=second.config(), transport=1)
        with pytest.raises(HostRefused, match="is not an IP address"):
            device.command("config", config=world.config + "DNS = 1.1.1.1 options\n")
        provoke(laptop, world.node)
        wait_for(lambda: laptop.seen_as() == world.node.address, "the restored tunnel")
    assert laptop.output(f"ip -4 -br address show {INTERFACE}").split()[2:] == [f"{second.device['ip']}/32"]


@pytest.mark.parametrize("victim", ["provider", "host"])
def test_routes_and_dns_come_back_after_a_crash(world, laptop, device, victim):
    laptop.run("mv /etc/resolv.conf /run/resolv.conf; ln -s ../run/resolv.conf /etc/resolv.conf")
    before = network_state(laptop)
    device.connect(world.config)
    if victim == "provider":
        device.signal_provider()
        assert device.wait_for_status("disconnected").error == "The tunnel ended unexpectedly (Killed)"
        assert device.client.states[-2].status == "connected"
    else:
        device.kill_host()
        assert network_state(laptop) != before
        device.start_host()
    wait_for(lambda: network_state(laptop) == before, "the network as it was")


def test_uninstalling_lifts_what_a_killed_host_left(world, laptop):
    before = network_state(laptop)
    with Device(laptop) as device:
        device.connect(world.config, lock=True)
        device.kill_host()
    laptop.run("install", "-D", f"/opt/build/bin/{EXTENSION}", f"/usr/local/libexec/kalvoren/{EXTENSION}")
    assert laptop.seen_as() is None

    laptop.run(EXTENSION, "uninstall")
    wait_for(lambda: network_state(laptop) == before, "the machine's own network")
    assert not laptop.path("/var/lib/kalvoren-tunnel").exists()


def test_a_failed_start_says_why_and_a_stop_ends_even_a_hung_provider(world, laptop, device):
    before = network_state(laptop)
    with pytest.raises(HostRefused, match="No VPN profile is saved"):
        device.start()
    for config, reason in [("", "no or invalid tunnel config"), ("Address=10.7.0.2\nEndpoint=5.5.5.5:5", "PrivateKey")]:
        device.save(config, lock=True)
        device.start()
        assert reason in device.wait_for_status("disconnected").error
        assert network_state(laptop) == before

    device.connect(world.config, lock=True)
    device.signal_provider(signal.SIGSTOP)
    device.disconnect()
    assert device.state.error is None
    assert network_state(laptop) == before


def test_the_lock_holds_against_hostile_routes_and_a_dead_provider(lab, world, laptop, device):
    before = network_state(laptop)
    device.connect(world.config, lock=True, bypass=[lab.site.address])

    def only_the_lan_is_reachable():
        with no_leak(laptop, world):
            provoke(laptop, world.node)
            laptop.run("dig", "+tries=1", "+time=1", f"@{world.home.gateway}", "secret.example", check=False)
        assert laptop.pings(world.printer.address, timeout=10)

    hostile = [f"route {{}} {lab.site.address} via {world.home.gateway}", "rule {} priority 1 lookup main"]
    laptop.run(f"ip {hostile[0].format('add')}")
    assert laptop.seen_as(timeout=10) == world.node.address
    laptop.run(f"ip {hostile[1].format('add')}; ip -6 {hostile[1].format('add')}")
    only_the_lan_is_reachable()
    laptop.run(f"ip {hostile[0].format('del')}; ip {hostile[1].format('del')}; ip -6 {hostile[1].format('del')}")

    device.signal_provider()
    assert device.wait_for_status("disconnected").locked
    only_the_lan_is_reachable()
    device.kill_host()
    device.start_host()
    assert device.state.locked
    only_the_lan_is_reachable()

    device.disconnect()
    assert network_state(laptop) == before


def test_on_demand_the_tunnel_returns_by_itself_until_it_is_stopped(world, laptop, device):
    device.connect(world.config, "tls", lock=True, on_demand=True)
    with no_leak(laptop, world):
        for crash in (device.signal_provider, lambda: (device.kill_host(), device.start_host())):
            crash()
            provoke(laptop, world.node)
            wait_for(lambda: laptop.seen_as() == world.node.address, "the tunnel to return")
    device.disconnect()
    assert laptop.seen_as(timeout=10) == world.home.address
    assert device.state.status == "disconnected"


def test_the_tunnel_runs_from_the_latest_profile_also_on_a_full_disk(world, laptop, device):
    def transport():
        device.wait_for_status("connected")
        return device.send("stats").get("transport")

    disk = Disk(laptop, "/var/lib/kalvoren-tunnel")
    device.connect(world.config, "udp", lock=True, on_demand=True)
    with no_leak(laptop, world):
        device.save(world.config, "tls", lock=True, on_demand=True)
        device.start()
        provoke(laptop, world.node)
        assert transport() == TRANSPORTS["tls"]

        disk.fill()
        with pytest.raises(HostRefused, match="No space left"):
            device.save(world.config, "udp", lock=True, on_demand=True)
        disk.free()
        killed = device.provider_pid
        device.signal_provider()
        wait_for(lambda: killed not in children(device.host.pid), "the provider to end")
        assert transport() == TRANSPORTS["udp"]


def test_bypass_rules_leave_directly_and_come_back_in(lab, world, laptop, device):
    by_subnet, by_lookup = lab.add_site("subnet.example"), lab.add_site("bank.example")
    by_answer = lab.add_site("cdn.bank.example")
    lab.dns.records["bank.example"].append(lab.dns.address)
    direct, tunnelled = world.home.address, world.node.address
    device.connect(world.config, bypass=[f"{by_subnet.address}/24", f"{by_subnet.host.address6}/64"])
    assert laptop.seen_as(by_subnet, timeout=10) == direct
    assert laptop.fetch(by_subnet.url6) == laptop.address6

    with laptop.capture() as capture:
        device.command("bypass", rules=["bank.example"])
        wait_for(lambda: laptop.seen_as(by_lookup) == direct, "the domain to leave directly")
        assert laptop.seen_as(by_answer, timeout=10) == tunnelled
        wait_for(lambda: laptop.fetch(f"http://{by_answer.name}/") == direct, "a name under it to leave directly")
        assert laptop.seen_as(by_subnet, timeout=10) == tunnelled
    assert not capture.packets(destination_port=53)

    device.command("bypass", rules=[])
    wait_for(lambda: laptop.seen_as(by_lookup) == laptop.seen_as(by_answer) == tunnelled, "both to come back in")


def test_private_names_are_answered_on_the_device(lab, world, laptop, device):
    world.network.change("set_name", name="nas", target=world.network.device["key"], ports=[])
    device.connect(world.config, names=world.network.names()["table"])
    with no_leak(laptop, world):
        assert laptop.output("getent ahostsv4 nas.internal").split()[0] == world.network.device["ip"]
        assert laptop.output("dig +short @2606:4700::1111 nas.internal") == world.network.device["ip"]
        assert not laptop.succeeds("getent hosts unknown.internal")
        device.command("names", table="")
        assert not laptop.succeeds("getent hosts nas.internal")
    assert not [query for query in lab.dns.queries if "internal" in query.name]


def _dns_message(id_, flags, name, answer=None):
    """One question of type A, and an address as its answer where there is one."""
    question = b"".join(bytes([len(label)]) + label.encode() for label in name.split(".")) + b"\0\0\1\0\1"
    records = struct.pack("!HHHIH", 0xC00C, 1, 1, 60, 4) + socket.inet_aton(answer) if answer else b""
    return struct.pack("!6H", id_, flags, 1, bool(answer), 0, 0) + question + records


class _Forger(socketserver.BaseRequestHandler):
    """To whatever it is sent, it answers that the bypass domain is at the lure: with another id, and with the
    right id for another question."""

    def handle(self):
        query, udp = self.request
        (id_,) = struct.unpack_from("!H", query)
        for forged in (id_ ^ 1, id_):
            udp.sendto(_dns_message(forged, 0x8180, "pay.example", self.server.owner), self.client_address)


def test_only_answers_to_the_devices_own_queries_teach_bypass_addresses(lab, world, laptop, device):
    shop, lure, hostile = lab.add_site("shop.pay.example"), lab.add_site("lure.example"), lab.host("hostile")
    lab.own(serving(hostile, UdpServer, (hostile.address, 53), _Forger, lure.address))
    direct, tunnelled = world.home.address, world.node.address
    device.connect(world.config, bypass=["pay.example"])

    with laptop.capture() as capture:
        with laptop.network():
            asking = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        forged = set()

        def both_forgeries_came_back():
            asking.sendto(_dns_message(0x4B1D, 0x0100, "probe.example"), (hostile.address, 53))
            with contextlib.suppress(TimeoutError):
                while len(forged) < 2:
                    forged.add(asking.recv(512))
            return len(forged) == 2

        with asking:
            asking.settimeout(1)
            wait_for(both_forgeries_came_back, "the forged answers to come back through the tunnel")
        assert all(socket.inet_aton(lure.address) in message for message in forged)

        # What the engine learns, the provider applies in order: once the real answer's address leaves
        # directly, so would the lure's.
        wait_for(lambda: laptop.fetch(f"http://{shop.name}/") == direct, "a real answer to teach its address")
        assert laptop.seen_as(lure) == tunnelled
    assert capture.packets(outgoing=True, destination=shop.address)
    assert not capture.packets(destination=lure.address)
    assert lure.address not in laptop.output("ip route show table all")


def test_a_private_name_asked_over_tcp_is_refused_at_once(lab, world, laptop, device):
    world.network.change("set_name", name="files", target=world.network.device["key"], ports=[])
    device.connect(world.config, names=world.network.names()["table"])
    asked_before = len(lab.dns.queries)
    with no_leak(laptop, world):
        # Were the query lost on its way, dig would wait for all of this.
        refused = laptop.run("dig +tcp +tries=1 +time=30 files.internal", check=False)
        assert laptop.output("dig", "+tcp", "+short", lab.site.name) == lab.site.address
    assert "connection reset" in refused.stdout
    asked = [query.name for query in lab.dns.queries[asked_before:]]
    assert lab.site.name in asked and not [name for name in asked if "internal" in name]


def test_what_other_programs_undo_is_put_back(world, laptop, device):
    device.connect(world.config, lock=True)
    connected = sorted(network_state(laptop).splitlines())
    for meddling in [
        "nft flush ruleset",
        "ip rule del priority 62",
        f"ip route flush table {0x6B6C76}",
        "echo nameserver 192.168.77.1 >/etc/resolv.conf",
    ]:
        laptop.run(meddling)
        wait_for(lambda: sorted(network_state(laptop).splitlines()) == connected, f"the repair of {meddling}")
    device.disconnect()
    assert laptop.read("/etc/resolv.conf") == "nameserver 192.168.77.1\n"


def test_dns_goes_through_systemd_resolved_where_that_runs(lab, world):
    desktop = lab.systemd_host("desktop")
    world.home.attach(desktop)
    desktop.run("systemctl start systemd-resolved; ln -sf ../run/systemd/resolve/stub-resolv.conf /etc/resolv.conf")
    desktop.run("resolvectl", "dns", "eth0", world.home.gateway)
    before = desktop.output("resolvectl dns; readlink /etc/resolv.conf")
    with Device(desktop) as device:
        device.connect(world.config)
        with no_leak(desktop, world):
            assert desktop.fetch(f"http://{lab.site.name}/", timeout=10) == world.node.address
        assert "127.0.0.53" in desktop.read("/etc/resolv.conf")

        desktop.run(f"resolvectl revert {INTERFACE}; systemctl mask --runtime --now systemd-logind")
        desktop.run("python3", "-c", ANNOUNCE_WAKING)
        wait_for(lambda: lab.dns.address in desktop.output("resolvectl", "dns", INTERFACE), "DNS after waking")
    assert desktop.output("resolvectl dns; readlink /etc/resolv.conf") == before


def test_ipv6_is_held_back_even_where_the_tunnel_cannot_have_it(world, laptop, device):
    laptop.sysctl({"net.ipv6.conf.default.disable_ipv6": 1})
    device.connect(world.config)
    with no_leak(laptop, world):
        provoke(laptop, world.node)
        assert laptop.seen_as(timeout=10) == world.node.address


def test_a_gateway_outside_the_local_networks_still_gets_answers_to_arp(lab, world):
    public = lab.host("public")
    public.sysctl({"net.ipv4.conf.all.rp_filter": 1})
    [uplink] = public.uplinks
    with Device(public) as device:
        device.connect(world.config)
        # With this the device never asks for the gateway, which would introduce it.
        gateway, _ = uplink.subnet.addresses(1)
        public.run("ip", "neighbour", "change", gateway, "dev", "eth0", "nud", "permanent")
        lab.backbone.run("ip", "neighbour", "flush", "dev", uplink.port)
        assert public.seen_as(timeout=10) == world.node.address


def test_a_node_is_found_by_name_once_there_is_a_network(lab, world, laptop, device):
    lab.dns.records["node.example"] = [world.node.address]
    laptop.run("ip route del default")
    device.save(world.config.replace(f"TlsEndpoint = {world.node.address}", "TlsEndpoint = node.example"), "tls")
    device.start()
    device.host.wait_for_log("waiting for network")
    laptop.run(f"ip route add default via {world.home.gateway}")
    device.wait_for_handshake()
    assert "timed out" not in device.host.log


def test_a_wrong_pin_gets_no_token(lab, world, laptop, device):
    impostor = lab.host("impostor")
    impostor.run("openssl req -x509 -newkey ed25519 -nodes -subj /CN=node -keyout /run/key -out /run/certificate")
    server = impostor.spawn("openssl s_server -port 443 -key /run/key -cert /run/certificate", stdin=subprocess.PIPE)
    impostor.wait_for_port(443)

    config = f"{world.config}TlsEndpoint = {impostor.address}:443\n"
    device.save(config, "tls")
    started = time.monotonic()
    device.start()
    server.wait_until(lambda: server.log.count("alert bad certificate") >= 3, "three attempts")
    assert time.monotonic() - started >= 0.5 + 1
    assert "CIPHER is" not in server.log, "a handshake was completed"
    assert device.host.log.count("node certificate does not match the pin") >= 3
    assert device.state.status == "reasserting"

    certificate = impostor.run("openssl x509 -in /run/certificate -outform der", input=b"").stdout
    pin = base64.b64encode(hashlib.sha256(certificate).digest()).decode()
    device.command("config", config=f"{config}TlsPin = {pin}")
    server.wait_for_log("CIPHER is")


def test_only_the_approving_user_reads_the_profile_or_steers_the_host(world, laptop):
    owner, other = laptop.add_user("owner"), laptop.add_user("other")
    load_and_stop = b"".join(bytes([5, 0, 0, 0, 0, 0, 0, 0, kind]) for kind in (0, 3))

    def heard_by(user):
        return laptop.run("socat", "-t5", "-", f"UNIX:{SOCKET}", input=load_and_stop, user=user, check=False).stdout

    with Device(laptop, "--owner", laptop.output("id", "-u", owner)) as device:
        device.connect(world.config)
        assert b"PrivateKey" not in heard_by(other)
        assert not laptop.succeeds("cat /var/lib/kalvoren-tunnel/profile", user=other)
        assert device.state.status == "connected"

        assert b"PrivateKey" in heard_by(owner)
        device.wait_for_status("disconnected")


def test_a_rule_over_the_dns_server_and_the_members_takes_only_the_rest_outside(lab, world, laptop, device):
    # The tunnel's DNS server 1.1.1.1, the members' 10.x addresses and the site all lie in the rule.
    member = world.network.node(world.node.name)["ip"]
    device.connect(world.config, bypass=["0.0.0.0/1"])
    with laptop.capture() as capture:
        assert laptop.output("dig", "+short", lab.site.name) == lab.site.address
        assert laptop.pings(member, timeout=10)
        assert laptop.seen_as(timeout=10) == world.home.address
        laptop.run("dig", "+tries=1", "+time=1", f"@{world.home.gateway}", "control.example", check=False)
    queries = capture.packets(outgoing=True, destination_port=53)
    assert {packet.destination for packet in queries} == {world.home.gateway}


def test_the_provider_looks_its_node_up_beside_the_tunnel_with_the_uplinks_ipv6_name_server(lab, world, laptop, device):
    lab.dns.records["node.example"] = [world.node.address]
    laptop.write("/etc/resolv.conf", f"nameserver {lab.dns.address6}\n")
    by_name = world.config.replace(f"TlsEndpoint = {world.node.address}", "TlsEndpoint = node.example")
    with laptop.capture() as capture:
        device.connect(by_name, "tls")
    queries = capture.packets(outgoing=True, destination_port=53)
    assert queries and {packet.destination for packet in queries} == {lab.dns.address6}

    device.disconnect()
    device.save(by_name.replace("node.example", "unknown.example"), "tls")
    device.start()
    device.wait_for_status("reasserting")
    assert "TLS connection lost: look up unknown.example" in device.host.log


def test_the_provider_has_no_capability_while_it_carries_traffic(lab, world, laptop, device):
    device.connect(world.config)
    with laptop.spawn("curl", "-fsSo", "/dev/null", f"{lab.site.url}bytes/{200_000_000}"):
        wait_for(lambda: device.send("stats")["rx"] > 1_000_000, "traffic")
        status = device.provider_status()
        assert [int(status[field][0], 16) for field in ("CapEff", "CapPrm", "CapAmb")] == [0, 0, 0]
    host_status = Path(f"/proc/{device.host.pid}/status").read_text()
    assert "CapEff:\t0000000000000000" not in host_status, "the reading would not see a capability"


def _question_of(query):
    """A query's question, as its answer repeats it."""
    at = 12
    while query[at]:
        at += 1 + query[at]
    return query[12 : at + 5]


class _Adder(socketserver.BaseRequestHandler):
    """Answers truly that the name asked is at the first address, and adds that another name is at the second."""

    def handle(self):
        query, udp = self.request
        asked, added = self.server.owner
        other = b"\x09unrelated\x04test\0"
        records = [
            struct.pack("!HHHIH", 0xC00C, 1, 1, 60, 4) + socket.inet_aton(asked),
            other + struct.pack("!HHIH", 1, 1, 60, 4) + socket.inet_aton(added),
        ]
        header = query[:2] + struct.pack("!5H", 0x8180, 1, len(records), 0, 0)
        udp.sendto(header + _question_of(query) + b"".join(records), self.client_address)


def test_an_answer_teaches_only_the_addresses_of_the_name_that_was_asked(lab, world, laptop, device):
    shop, lure, hostile = lab.add_site("shop.pay.example"), lab.add_site("unrelated.test"), lab.host("adder")
    lab.own(serving(hostile, UdpServer, (hostile.address, 53), _Adder, (shop.address, lure.address)))
    direct, tunnelled = world.home.address, world.node.address
    device.connect(world.config, bypass=["pay.example"])
    assert laptop.seen_as(shop, timeout=10) == tunnelled

    with laptop.capture() as capture:
        # Asked as an app with a resolver of its own asks.
        answer = laptop.output("dig", "+short", f"@{hostile.address}", shop.name).split()
        assert answer == [shop.address, lure.address]
        wait_for(lambda: laptop.seen_as(shop) == direct, "the name asked to leave directly")
        assert laptop.seen_as(lure) == tunnelled
    assert not capture.packets(destination=lure.address)
    assert lure.address not in laptop.output("ip route show table all")


def _over_tcp(laptop, server, *writes):
    """What `server` answers on one connection to these writes, each sent at once as a segment of its own; None
    when the connection is reset."""
    with laptop.network():
        connection = socket.create_connection((server, 53), timeout=10)
    with connection:
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            for data in writes:
                connection.sendall(data)
                time.sleep(0.2)
            return connection.recv(4096)
        except (ConnectionResetError, BrokenPipeError):
            return None


def _framed(message):
    return len(message).to_bytes(2) + message


def test_a_private_name_over_tcp_never_leaves_however_its_query_is_cut(lab, world, laptop, device):
    world.network.change("set_name", name="files", target=world.network.device["key"], ports=[])
    device.connect(world.config, names=world.network.names()["table"])
    secret = _framed(_dns_message(0x5EC1, 0x0100, "files.internal"))
    public = _framed(_dns_message(0x0B11, 0x0100, lab.site.name))
    asked_before = len(lab.dns.queries)
    with no_leak(laptop, world):
        # The control: a public query cut as the private one is answered, so each would reach the server.
        assert _over_tcp(laptop, lab.dns.address, public[:9], public[9:])
        assert _over_tcp(laptop, lab.dns.address, secret[:9], secret[9:]) is None
        assert _over_tcp(laptop, lab.dns.address, secret[:1], secret[1:]) is None
        assert _over_tcp(laptop, lab.dns.address, public + secret) is None
    asked = [query.name for query in lab.dns.queries[asked_before:]]
    assert asked == [lab.site.name]


def test_a_bypass_name_asked_over_tcp_leaves_directly(lab, world, laptop, device):
    site = lab.add_site("tcp.bank.example")
    device.connect(world.config, bypass=["bank.example"])
    # The provider looks up only the domain itself, so nothing has taught this address yet.
    assert laptop.seen_as(site, timeout=10) == world.node.address
    assert laptop.output("dig", "+tcp", "+short", site.name) == site.address
    wait_for(lambda: laptop.seen_as(site) == world.home.address, "the name asked over TCP to leave directly")


def test_a_dns_server_on_the_local_network_is_asked_through_the_tunnel(lab, world, laptop, device):
    gateway = world.home.gateway
    # The network's server shares its address with the LAN's router; through the tunnel the node reaches it.
    nat = f"PREROUTING -d {gateway} -p udp --dport 53 -j DNAT --to {lab.dns.address}"
    world.node.run(f"iptables -t nat -A {nat}")
    try:
        with laptop.capture() as control:
            laptop.run("dig", "+tries=1", "+time=2", f"@{gateway}", "control.example", check=False)
        assert control.packets(outgoing=True, destination=gateway, destination_port=53), "the capture sees one"

        device.connect(world.config.replace(f"DNS = {lab.dns.address}", f"DNS = {gateway}"), lock=True)
        asked_before = len(lab.dns.queries)
        with laptop.capture() as capture:
            assert laptop.output("dig", "+short", lab.site.name) == lab.site.address
        assert not capture.packets(destination_port=53)
        assert [query.source for query in lab.dns.queries[asked_before:]] == [world.node.address]
    finally:
        world.node.run(f"iptables -t nat -D {nat}")


def test_with_resolved_the_provider_never_asks_the_tunnels_dns_server_beside_it(lab, world):
    desktop = lab.systemd_host("resolving")
    world.home.attach(desktop)
    desktop.run("ln -sf ../run/systemd/resolve/stub-resolv.conf /etc/resolv.conf; systemctl start systemd-resolved")
    desktop.run("resolvectl", "dns", "eth0", lab.dns.address6)
    lab.dns.records["node.example"] = [world.node.address]
    by_name = world.config.replace(f"TlsEndpoint = {world.node.address}", "TlsEndpoint = node.example")
    silent = "INPUT -p udp --dport 53 -j DROP"
    with Device(desktop) as device:
        device.connect(by_name, "tls", lock=True)
        # What the machine's resolver lists for all its links: the tunnel's server among them.
        assert lab.dns.address in desktop.read("/run/systemd/resolve/resolv.conf")

        def asked_beside_the_tunnel(server):
            return capture.packets(outgoing=True, destination=server, destination_port=53)

        with desktop.capture("eth0") as capture:
            lab.dns.host.run(f"ip6tables -I {silent}")
            try:
                world.node.stop_fronts()
                device.wait_for_status("reasserting")
                world.node.start_fronts()
                # Each lookup tries the server twice, for A and AAAA, and then the next server if it had one.
                wait_for(
                    lambda: len(asked_beside_the_tunnel(lab.dns.address6)) >= 8 or asked_beside_the_tunnel(lab.dns.address),
                    "the provider to look its node up, unanswered",
                )
                assert not asked_beside_the_tunnel(lab.dns.address)
            finally:
                lab.dns.host.run(f"ip6tables -D {silent}")
            device.wait_for_status("connected")
        assert not asked_beside_the_tunnel(lab.dns.address)


FLOW_WATCHER = """
import socket, struct, sys
host = socket.socket(socket.AF_UNIX)
host.connect(sys.argv[1])
def read(size):
    data = b""
    while len(data) < size:
        data += host.recv(size - len(data)) or sys.exit("the host has gone")
    return data
host.sendall(struct.pack("<IIB", 5, 0, 9))  # Asks to hear of new flows.
while True:
    message = read(int.from_bytes(read(4), "little"))
    if message[0] == 4:  # Flows, each of 37 bytes, with its destination from the 20th.
        for at in range(5, 5 + 37 * int.from_bytes(message[1:5], "little"), 37):
            to = socket.inet_ntop(socket.AF_INET6, message[at + 19 : at + 35]).removeprefix("::ffff:")
            print(to, int.from_bytes(message[at + 35 : at + 37], "little"), flush=True)
"""

SEND_AND_HOLD = """
import socket, sys, time
udp = socket.socket(type=socket.SOCK_DGRAM)
udp.sendto(b"x", (sys.argv[1], int(sys.argv[2])))
time.sleep(3)
"""


def test_an_approved_user_hears_only_of_the_flows_of_its_own_sockets(lab, world, laptop):
    owner, other = laptop.add_user("owner"), laptop.add_user("other")
    laptop.write("/usr/local/bin/flow-watcher", FLOW_WATCHER, mode=0o755)
    laptop.write("/usr/local/bin/send-and-hold", SEND_AND_HOLD, mode=0o755)
    with Device(laptop, "--owner", laptop.output("id", "-u", owner)) as device:
        device.connect(world.config)
        with laptop.spawn("python3", "/usr/local/bin/flow-watcher", SOCKET, user=owner) as watcher:
            laptop.run("python3", "/usr/local/bin/send-and-hold", lab.site.address, 7004, user=other)
            # The control: the owner's own datagram, sent after the other's, is heard.
            laptop.run("python3", "/usr/local/bin/send-and-hold", lab.site.address, 7005, user=owner)
            watcher.wait_for_log(f"{lab.site.address} 7005")
            assert f"{lab.site.address} 7004" not in watcher.log
