"""The node's agent at work: real processes, WireGuard and iptables, asked through the network API."""

import base64
import contextlib
import hashlib
import os
import re
import socket
import struct
import time
from pathlib import Path

import pytest

from lab import wait_for
from lab.bare_tunnel import BareTunnel
from lab.light_node import INTERFACE, STATE, LightNode
from lab.network import Network, Refused
from lab.node_install import wait_until_serving

MIB = 1 << 20


@pytest.fixture(scope="module")
def home(lab):
    return Network.create(lab.host("owner"))


@pytest.fixture(scope="module")
def node(lab, home):
    return LightNode(lab, "first", home)


def another_network(host, node):
    """One whose random subnet is free on the node."""
    taken = node.output("ip", "route", "show", "dev", INTERFACE).split()
    while (network := Network.create(host, "Club")).summary()["subnet"] in taken:
        pass
    return network


@contextlib.contextmanager
def connected(device, node):
    node.wait_for_peer(device.device["ip"])
    with BareTunnel(device.host, device.config(node.name)) as tunnel:
        yield tunnel.wait_for_handshake()


def restart_agent(node):
    node.agent.kill()
    node.start_agent()


def short_id(tag, value):
    return base64.urlsafe_b64encode(hashlib.sha256(tag + value).digest()[:16]).decode().rstrip("=")


def sync_path(network):
    return f"/_klv/{short_id(b'klv-api-v1', bytes.fromhex(network.id))}/sync"


def start_request(node, path, length, headers=""):
    """A connection straight to the agent, on which the head has been sent."""
    with node.network():
        connection = socket.create_connection(("127.0.0.1", 7001), timeout=60)
    connection.sendall(f"POST {path} HTTP/1.1\r\n{headers}Content-Length: {length}\r\n\r\n".encode())
    return connection


def status_at(node, path, client):
    url = f"https://{node.address}{path}"
    return client.output("curl", "-ks", "--http1.1", "-d", "", "-o", "/dev/null", "-w", "%{http_code}", url)


def test_a_join_survives_a_kill_right_after_its_answer_and_can_still_be_revoked(home, node):
    phone = Network.join(home.host, home.invite(), "phone")
    node.agent.kill()
    # As after a reboot, the agent has to make the interface anew.
    node.run("ip", "link", "del", INTERFACE)
    wait_for(lambda: not node.succeeds("test", "-e", f"/run/wireguard/{INTERFACE}.sock"), "the interface to go")
    node.start_agent()

    with connected(phone, node):
        assert phone.host.seen_as() == node.address
        home.sync()
        home.revoke(phone)
        wait_for(lambda: phone.device["ip"] not in node.peers(), "the peer to go")
        assert phone.host.seen_as(timeout=1) is None
    with pytest.raises(Refused, match="403: unknown or revoked key"):
        phone.sync()


def test_a_revocation_given_to_one_node_reaches_the_other_and_spares_a_peer_added_by_hand(lab):
    network = Network.create(lab.host("admin"))
    near, far = LightNode(lab, "near", network), LightNode(lab, "far", network)
    network.host.run("iptables", "-A", "OUTPUT", "-d", far.address, "-j", "REJECT")
    far.run("wg", "set", INTERFACE, "peer", base64.b64encode(os.urandom(32)).decode(), "allowed-ips", "192.0.2.9/32")

    phone = network.admit(network.host, node="near")
    address = phone.device["ip"]
    # Sooner than the rounds that come of themselves, once a minute.
    wait_for(lambda: address in far.peers(), "the join to spread", timeout=30)
    network.revoke(phone)
    wait_for(lambda: address not in far.peers(), "the revocation to spread", timeout=30)
    assert far.peers() == {network.device["ip"], "192.0.2.9"}


def test_a_guest_reaches_only_what_it_was_given(lab, home, node):
    printer = home.admit(lab.host("printer"))
    guest = home.admit(lab.host("guest"), "guest", reach=[printer])
    with connected(home, node) as owner, connected(printer, node) as given, connected(guest, node):
        assert printer.host.pings(owner.address, timeout=10)
        assert guest.host.pings(given.address, timeout=10)
        assert guest.host.pings(home.node(node.name)["ip"], timeout=10)
        assert guest.host.seen_as() == node.address
        with home.host.capture(owner.interface) as capture:
            assert not guest.host.pings(owner.address)
        assert not capture.packets(source=guest.device["ip"])


def test_nothing_comes_in_from_the_uplink_unasked(lab, home, node):
    def gets_in():
        with home.host.capture(tunnel.interface) as capture:
            lab.backbone.pings(tunnel.address)
        return bool(capture.packets(protocol="icmp", outgoing=False))

    with connected(home, node) as tunnel:
        lab.backbone.run("ip", "route", "add", tunnel.address, "via", node.address)
        assert not gets_in()
        node.run("iptables", "-I", "FORWARD", "-j", "ACCEPT")
        wait_for(gets_in, "the control to get in")
        node.run("iptables", "-D", "FORWARD", "-j", "ACCEPT")
        lab.backbone.run("ip", "route", "del", tunnel.address)


def test_a_shared_server_is_adopted_once_keeps_the_networks_apart_and_is_taken_back(lab, home, node):
    server = home.node(node.name)["key"]
    link = home.call("share_node", node=server, uses=1, days=7)["link"]
    club = another_network(lab.host("club"), node)
    club.call("adopt_shared", link=link, name=node.name)
    wait_until_serving(node, club)

    with connected(home, node) as ours, connected(club, node) as theirs:
        assert home.host.seen_as() == club.host.seen_as() == node.address
        with home.host.capture(ours.interface) as here, club.host.capture(theirs.interface) as there:
            assert not club.host.pings(ours.address)
            assert not home.host.pings(theirs.address)
        assert here.packets(source=ours.address) and not here.packets(source=theirs.address)
        assert there.packets(source=theirs.address) and not there.packets(source=ours.address)

    home.call("unshare", node=server, network_id=club.id)
    assert club.node(node.name)["ip"] + "/" not in node.output("ip", "address", "show", INTERFACE)
    wait_for(lambda: theirs.address not in node.peers(), "the other network's peer to go")
    for _ in "before a restart", "after it":
        wait_for(lambda: not node.succeeds("test", "-e", f"{STATE}/fronts-restart-owed"), "the fronts to settle")
        assert status_at(node, sync_path(club), club.host) == "410"
        with pytest.raises(Refused):
            another_network(club.host, node).call("adopt_shared", link=link)
        restart_agent(node)
    assert [served["network_id"] for served in home.call("served_networks", node=server)["networks"]] == [home.id]


def test_a_device_reaches_the_nodes_address_in_its_own_network_only(lab):
    ours = Network.create(lab.host("member"))
    node = LightNode(lab, "apart", ours)
    theirs = another_network(ours.host, node)
    theirs.add_node(node.init, node.name)
    node.run("klv-node", "agent", "import", "-", input=theirs.log)
    wait_until_serving(node, theirs)
    own_address, other_address = ours.node(node.name)["ip"], theirs.node(node.name)["ip"]
    hook = ["INPUT", "-i", INTERFACE, "-j", "KLV-ISOLATE"]
    subnet = theirs.summary()["subnet"]
    wait_for(lambda: subnet in node.output("iptables", "-S", "KLV-ISOLATE"), "the other network's rules")

    with connected(ours, node):
        assert ours.host.pings(own_address)
        assert not ours.host.pings(other_address)
        node.run("iptables", "-D", *hook)
        wait_for(lambda: ours.host.pings(other_address), "the control to get in")


def test_the_fronts_are_restarted_only_once_an_adoption_has_its_answer(lab):
    node = LightNode(lab, "shared")
    secret = os.urandom(32)
    share = short_id(b"klv-share-v1", secret)
    node.write(f"{STATE}/shares/{share}", f"expires = {2**40}\nuses = 1\noperator = {node.init['node_key']}\n")
    restart_agent(node)
    club = Network.create(node)
    club.add_node(node.init, node.name)
    body = b"".join(struct.pack("<I", len(part)) + part for part in (club.log, secret))

    with start_request(node, f"/_klv/share/{share}/adopt", len(body)) as connection:
        sent = time.monotonic()
        connection.sendall(body)
        assert connection.recv(12) == b"HTTP/1.1 200"
        wait_for(lambda: node.succeeds("test", "-e", f"/etc/kalvoren/obfs.d/{club.id}.conf"), "the parameters")
        # For all the agent knows, the answer is still in the front; but it waits for no more than 5 s.
        assert "restarting the fronts" not in node.agent.log or time.monotonic() - sent > 5
    wait_until_serving(node, club)
    assert node.fronts_log.count("tls front up") == 2


def test_unfinished_requests_cannot_fill_the_memory_or_keep_others_out(home, node):
    def hold(count, path, size, headers=""):
        for _ in range(count):
            connection = connections.enter_context(start_request(node, path, size, headers))
            connection.sendall(bytes(size - 1))
        return connection

    def peak_memory():
        return int(re.search(r"VmHWM:\s+(\d+) kB", Path(f"/proc/{node.agent.pid}/status").read_text())[1]) * 1024

    restart_agent(node)
    with contextlib.ExitStack() as connections:
        hold(200, "/_klv/guess/sync", 1, headers=":\r\n" * 5000)
        hold(8, "/_klv/guess/sync", 16 * MIB)
        assert peak_memory() < 40 * MIB

        last = hold(16, sync_path(home), 16 * MIB)
        last.sendall(b"\0")
        assert last.recv(12) == b"HTTP/1.1 503"
        assert peak_memory() < 104 * MIB
        home.sync()


def test_the_subcommands(home, node):
    def agent(*words, input=b""):
        result = node.run("klv-node", "agent", *words, input=input, check=False)
        return result.returncode, (result.stdout + result.stderr).decode().strip()

    assert agent() == (1, "Error: --wg-interface is required")
    assert agent("import", "log.bin") == (1, "Error: only `-` (stdin) is supported")

    club = another_network(home.host, node)
    club.add_node(node.init, node.name)
    assert agent("add-operator", club.operator) == (0, "operator added")
    assert agent("add-operator", club.operator) == (0, "already an operator")
    status, printed = agent("import", "-", input=club.log)
    assert status == 0 and re.fullmatch(r"imported: \d+ changes", printed)

    wait_until_serving(node, club)
    served = club.call("served_networks", node=node.init["node_key"])["networks"]
    assert {network["network_id"] for network in served} == {home.id, club.id}
