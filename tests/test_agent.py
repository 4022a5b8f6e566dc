"""The node's agent at work: real processes, WireGuard and iptables, asked through the network API."""

import base64
import contextlib
import hashlib
import os
import re
import socket
import ssl
import struct
import threading
import time
from pathlib import Path

import pytest
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

from lab import wait_for
from lab.bare_tunnel import BareTunnel
from lab.disk import Disk
from lab.light_node import INTERFACE, STATE, LightNode
from lab.network import LOG_HEAD_SIZE, Network, Refused, changes_in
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


def frame(*parts):
    return b"".join(struct.pack("<I", len(part)) + part for part in parts)


def signed_head(network, secret, have=b""):
    """What a sync request of the holder of `secret` begins with."""
    key = Ed25519PrivateKey.from_private_bytes(base64.b64decode(secret))
    public, now = key.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw), struct.pack("<Q", int(time.time()))
    return frame(public, now, key.sign(b"klv-sync-v1" + bytes.fromhex(network.id) + public + now + have), have)


def forged_change(network):
    """A change of the network, framed, that is not in its log: its time differs from what its author signed."""
    change = bytearray(max(changes_in(network.log), key=len))
    parents = int.from_bytes(change[4 + 32 : 4 + 36], "little")
    change[4 + 36 + 32 * parents + 32] ^= 1
    return bytes(change)


def answer_to(node, body, path, headers=""):
    with start_request(node, path, len(body), headers) as connection:
        connection.sendall(body)
        return receive(connection).decode(errors="replace")


def receive(connection):
    answer = b""
    while piece := connection.recv(65536):
        answer += piece
    return answer


def connect(host, address, port):
    with host.network():
        return socket.create_connection((address, port), 60)


ssl_client = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
ssl_client.check_hostname, ssl_client.verify_mode = False, ssl.CERT_NONE


def request_through_fronts(host, node, path, length, sent):
    """A connection from `host` to the node's TLS front, on which the head and `sent` of the body have gone."""
    client = ssl_client.wrap_socket(connect(host, node.address, 443))
    client.sendall(f"POST {path} HTTP/1.1\r\nContent-Length: {length}\r\n\r\n".encode() + sent)
    return client


def all_read(node, host, passed_on):
    """Whether the agent holds that many connections from the fronts, and has read all that `host` sent it."""

    def queues(machine, *filter):
        return [line.split()[:2] for line in machine.output("ss", "-Htn", "state", "established", *filter).splitlines()]

    # What `host` leaves unread is the fronts' session tickets.
    unread, unsent = [queue[0] for queue in queues(node)], [queue[1] for queue in queues(host)]
    return len(queues(node, "sport", "=", ":7001")) == passed_on and set(unread + unsent) == {"0"}


def peak_memory(node):
    return int(re.search(r"VmHWM:\s+(\d+) kB", Path(f"/proc/{node.agent.pid}/status").read_text())[1]) * 1024


def crowded(network, node, devices=1000):
    """The copy after `network` has let so many people join, which a sync then uploads: some 600 kB."""
    log = node.lab.new_file(f"{network.id}.log")
    log.write_bytes(network.log)
    node.run("bench-crowd", log, network.admin_secret, f"{STATE}/node.key", devices)
    return base64.b64encode(log.read_bytes()).decode()


def test_strangers_and_uploads_that_add_nothing_keep_no_member_waiting(lab):
    network = Network.create(lab.host("crowded"))
    node = LightNode(lab, "busy", network)
    member, guest = network.admit(lab.host("member")), network.admit(lab.host("visitor"), "guest")
    colleague = network.admit(lab.host("colleague"))
    # One change that the network has never seen, with a signature that does not fit it, again and again.
    forged = forged_change(network)
    repeated = forged * ((16 * MIB - 1000) // len(forged))
    network.copy = crowded(network, node)
    answers, done = {"member": set(), "guest": set()}, threading.Event()

    def upload(who, secret):
        while not done.is_set():
            answers[who].add(answer_to(node, signed_head(network, secret) + repeated, sync_path(network))[:12])

    with contextlib.ExitStack() as held:
        # Bodies of the largest size, declared and never sent: a byte every 29 s would keep them going.
        for _ in range(8):
            held.enter_context(start_request(node, sync_path(network), 16 * MIB)).sendall(b"\0")
        uploaders = [("member", member.device_secret), ("member", colleague.device_secret), ("guest", guest.device_secret)]
        uploads = [threading.Thread(target=upload, args=args) for args in uploaders]
        for thread in uploads:
            thread.start()
        wait_for(lambda: answers["member"] and answers["guest"], "the uploads to be answered")
        started = time.monotonic()
        network.sync()
        print(f"a sync that uploads {len(network.log) // 1000} kB took {time.monotonic() - started:.2f} s")
        done.set()
        for thread in uploads:
            thread.join()
    assert answers == {"member": {"HTTP/1.1 200"}, "guest": {"HTTP/1.1 413"}}


def test_one_address_holds_only_its_share_of_the_room_for_bodies(lab):
    network = Network.create(lab.host("owner"))
    node = LightNode(lab, "shared", network)
    colleagues = [network.admit(lab.host(f"colleague{number}")) for number in range(4)]
    network.copy = crowded(network, node)
    office, done = lab.host("office"), threading.Event()

    def upload(secret, size, sent=b""):
        """A sync from the office, its signed head sent and `sent` of the rest."""
        return request_through_fronts(office, node, sync_path(network), size, signed_head(network, secret) + sent)

    def answer_to_one_more():
        body = bytes(20_000)
        with upload(network.device_secret, len(signed_head(network, network.device_secret)) + len(body), body) as probe:
            return receive(probe).decode(errors="replace")

    with contextlib.ExitStack() as held:
        # Each colleague holds open a body of the largest size, as four on one address could fill all the room,
        # or all that their network has.
        clients = [held.enter_context(upload(colleague.device_secret, 16 * MIB)) for colleague in colleagues]
        keeper = keeping_up(clients, done)
        keeper.start()
        held.callback(keeper.join)
        held.callback(done.set)
        wait_for(lambda: all_read(node, office, len(colleagues)), "the agent to have judged the uploads")
        assert answer_to_one_more().endswith("\r\n\r\nthe server is busy; try again")
        started = time.monotonic()
        network.sync()
        took = time.monotonic() - started
    print(f"the owner's sync of {len(network.log) // 1000} kB took {took:.2f} s")
    assert took < 1


def keeping_up(clients, done):
    """Keeps the bodies going at 80 KiB/s each, above the least rate at which the agent keeps one, until `done`."""

    def keep_going():
        while not done.wait(0.5):
            for client in clients:
                client.sendall(bytes(40 << 10))

    return threading.Thread(target=keep_going)


def trickling(clients, done):
    """Keeps the bodies going with a byte every 3 s each, until `done`."""

    def trickle():
        while not done.wait(3):
            for client in clients:
                with contextlib.suppress(OSError):
                    client.sendall(b"\0")

    return threading.Thread(target=trickle)


def test_members_who_trickle_large_bodies_keep_no_owner_out(lab):
    network = Network.create(lab.host("founder"))
    node = LightNode(lab, "slow", network)

    def served_beside(host):
        other = another_network(host, node)
        other.add_node(node.init, node.name)
        node.run("klv-node", "agent", "import", "-", input=other.log)
        wait_until_serving(node, other)
        return other

    club, guild = served_beside(lab.host("chair")), served_beside(lab.host("master"))

    def member_with_two_devices(network, name):
        """The secrets of one person's two devices, on two addresses."""
        first = network.admit(lab.host(f"{name}-phone"))
        second = network.admit(lab.host(f"{name}-laptop"), user=first.device["user_id"])
        return [(first.host, first.device_secret), (second.host, second.device_secret)]

    def owners_sync(owner):
        started = time.monotonic()
        owner.sync()
        print(f"the owner's sync of {len(owner.log) // 1000} kB took {time.monotonic() - started:.2f} s")

    members = {network: member_with_two_devices(network, "ann"), club: member_with_two_devices(club, "bob")}
    for owner in (network, club, guild):
        owner.copy = crowded(owner, node)
    owners_sync(guild)  # The control, with no body held.
    done = threading.Event()
    with contextlib.ExitStack() as held:
        clients = []
        # Their own owner's sync while one member holds bodies, then another owner's while members of both do.
        for network_of, devices in members.items():
            for host, secret in devices * 2:
                sent = signed_head(network_of, secret) + b"\0"
                clients.append(held.enter_context(request_through_fronts(host, node, sync_path(network_of), 16 * MIB, sent)))
            hosts = {host for host, _ in devices}
            wait_for(lambda: all(all_read(node, host, len(clients)) for host in hosts), "the agent to have judged the bodies")
            owners_sync(network_of)

        # The one body of each person that was kept falls behind the least rate, and is cut long before 16 MiB
        # at 64 KiB/s would have to have come. The others wait to be read and thrown away.
        keeper = trickling(clients, done)
        keeper.start()
        wait_for(lambda: passed_on(node) == len(clients) - 2, "the kept bodies to be cut", timeout=40)
        done.set()
        keeper.join()
        answers = sorted(first_bytes(client) for client in clients)
    assert answers == [b""] * (len(clients) - 2) + [b"HTTP/1.1 404 Not Found"] * 2


def test_members_who_fill_their_networks_room_leave_their_owner_a_sync(lab):
    network = Network.create(lab.host("steward"))
    node = LightNode(lab, "filled", network)
    # Three people on three addresses, whose bodies take all that one network may hold.
    holders = [network.admit(lab.host(f"holder{number}")) for number in range(3)]
    latecomer = network.admit(lab.host("latecomer"))
    network.copy = crowded(network, node)
    done = threading.Event()

    def answer_to_probe(host, secret):
        head, body = signed_head(network, secret), bytes(20_000)
        with request_through_fronts(host, node, sync_path(network), len(head) + len(body), head + body) as probe:
            return receive(probe).decode(errors="replace")

    with contextlib.ExitStack() as held:
        sent = [(member.host, signed_head(network, member.device_secret)) for member in holders]
        clients = [held.enter_context(request_through_fronts(host, node, sync_path(network), 16 * MIB, head)) for host, head in sent]
        keeper = keeping_up(clients, done)
        keeper.start()
        held.callback(keeper.join)
        held.callback(done.set)
        wait_for(lambda: all(all_read(node, member.host, len(clients)) for member in holders), "the agent to have judged the bodies")
        # The control: the network's room is full for its members.
        assert answer_to_probe(latecomer.host, latecomer.device_secret).endswith("\r\n\r\nthe server is busy; try again")
        # The same body signed by the admin's key is kept, and read to its end.
        assert answer_to_probe(network.host, network.admin_secret).endswith("\r\n\r\nbad change: truncated")
        started = time.monotonic()
        network.sync()
        print(f"the owner's sync of {len(network.log) // 1000} kB took {time.monotonic() - started:.2f} s")


def passed_on(node):
    """How many connections from the fronts the agent holds."""
    return len(node.output("ss", "-Htn", "state", "established", "sport", "=", ":7001").splitlines())


def first_bytes(client):
    """Of the answer, if one has come."""
    client.settimeout(0.5)
    with contextlib.suppress(TimeoutError):
        return client.recv(22)
    return b""


def test_one_address_holds_only_its_share_of_the_room_for_long_credentials(lab):
    network = Network.create(lab.host("patient"))
    node = LightNode(lab, "listener", network)
    crowd = lab.host("crowd")
    # Anyone's, as they are judged only once they have all come; two of them are more than one address may hold.
    credentials = frame(bytes(32), bytes(8), bytes(64), bytes(3 * MIB))
    size = len(credentials) + 1
    with request_through_fronts(crowd, node, sync_path(network), size, credentials[: 4 + 32 + 4 + 8 + 4 + 64 + 4]):
        wait_for(lambda: all_read(node, crowd, 1), "the agent to have read how long the credentials are")
        with request_through_fronts(crowd, node, sync_path(network), size, credentials + b"\0") as second:
            assert receive(second).decode().endswith("\r\n\r\nthe server is busy; try again")


def test_unfinished_requests_cannot_fill_the_memory_or_keep_others_out(home, node):
    def hold(count, path, size, headers=""):
        for _ in range(count):
            connection = connections.enter_context(start_request(node, path, size, headers))
            connection.sendall(bytes(size - 1))
        return connection

    restart_agent(node)
    with contextlib.ExitStack() as connections:
        hold(200, "/_klv/guess/sync", 1, headers=":\r\n" * 5000)
        hold(8, "/_klv/guess/sync", 16 * MIB)
        assert peak_memory(node) < 40 * MIB

        # They sign nothing, and so are given no room.
        last = hold(16, sync_path(home), 16 * MIB)
        last.sendall(b"\0")
        assert last.recv(12) == b"HTTP/1.1 400"
        assert peak_memory(node) < 40 * MIB
        home.sync()


def newest_change(network):
    """The hash of the last change in the log's file form, which is one of its heads."""
    log, start = network.log, LOG_HEAD_SIZE + 4
    while start < len(log):
        end = start + 4 + int.from_bytes(log[start : start + 4], "little")
        change, start = log[start + 4 : end], end
    return hashlib.sha256(b"klv-change-v1" + change[:-64]).digest()


def empty_endpoints(network, count):
    """A node update, framed, that lists `count` empty endpoints: four bytes each. Its parent is held, so that
    the node has to read it."""
    body = bytes.fromhex(network.id) + struct.pack("<I", 1) + newest_change(network) + bytes(32 + 8)
    body += b"\6" + struct.pack("<I", count)
    return frame(body + bytes(4 * count) + bytes(3) + bytes(64))


def test_a_request_costs_no_more_memory_than_it_reads(lab):
    network = Network.create(lab.host("frugal"))
    node = LightNode(lab, "frugal", network)
    member = network.admit(lab.host("thrifty"))
    unsigned = frame(bytes(32), bytes(8), bytes(64), b"")
    bomb = empty_endpoints(network, (16 * MIB - len(unsigned) - 200) // 4)
    # One of each person may be in flight; strangers' bodies are not kept.
    secrets = [network.device_secret, member.device_secret]
    bodies = [signed_head(network, secret) + bomb for secret in secrets] + [unsigned + bomb] * 4
    restart_agent(node)
    before, answers = peak_memory(node), []

    def answer(body, client):
        # As the fronts would pass them on from so many clients, so that one address does not hold them all.
        answers.append(answer_to(node, body, sync_path(network), f"X-Klv-Client: 192.0.2.{client}\r\n"))

    threads = [threading.Thread(target=answer, args=args) for args in zip(bodies, range(len(bodies)))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    kept = sum(map(len, bodies[:2]))
    print(f"the agent's peak grew by {(peak_memory(node) - before) / MIB:.0f} MiB, reading {kept / MIB:.0f} MiB at once")
    assert peak_memory(node) - before < 2 * kept
    assert sorted(answer.split("\r\n")[0] for answer in answers) == ["HTTP/1.1 400 Bad Request"] * 2 + ["HTTP/1.1 403 Forbidden"] * 4
    assert {answer.rpartition("\r\n")[2] for answer in answers if " 400 " in answer} == {"bad change: more than 16 endpoints"}


def test_a_change_that_cannot_be_saved_leaves_no_trace_and_holds_up_no_other_network(lab):
    network = Network.create(lab.host("tidy"))
    node = LightNode(lab, "cramped", network)
    server = network.node(node.name)["key"]
    club = another_network(lab.host("clubhouse"), node)
    club.add_node(node.init, node.name)
    node.run("klv-node", "agent", "import", "-", input=club.log)
    wait_until_serving(node, club)
    link, share = network.invite(), network.call("share_node", node=server, uses=1, days=7)["link"]
    newcomer = another_network(lab.host("newcomer"), node)
    peers = set(node.output("wg", "show", INTERFACE, "peers").split())

    disk = Disk(node, f"{STATE}/networks")
    disk.fill()
    for _ in "at first", "and again":
        with pytest.raises(Refused, match="500: the server could not save its state"):
            Network.join(lab.host("phone"), link, "phone")
        with pytest.raises(Refused, match="500: the server could not save its state"):
            newcomer.call("adopt_shared", link=share, name=node.name)
    club.sync()
    assert {served["network_id"] for served in network.call("served_networks", node=server)["networks"]} == {
        network.id,
        club.id,
    }
    disk.free()

    phone = Network.join(lab.host("phone"), link, "phone")
    newcomer.call("adopt_shared", link=share, name=node.name)
    wait_until_serving(node, newcomer)
    node.wait_for_peer(phone.device["ip"])
    node.wait_for_peer(newcomer.device["ip"])
    # The device that it took for the failed join has no peer: only the two that joined came in.
    assert len(set(node.output("wg", "show", INTERFACE, "peers").split()) - peers) == 2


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
