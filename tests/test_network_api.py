"""Every operation of libklv.so, against two rented servers."""

import base64
import contextlib
import ipaddress
import json
import time
from concurrent.futures import ThreadPoolExecutor
from types import SimpleNamespace

import pytest
from mnemonic import Mnemonic

from lab import wait_for
from lab.bare_tunnel import BareTunnel
from lab.false_node import answering, reply
from lab.light_node import LightNode
from lab.network import Network, Refused, call
from lab.node_install import add_node, wait_for_node, wait_until_serving


@pytest.fixture(scope="module")
def rig(lab):
    """The owner's network on the servers "one" and "two". The last test removes "one"."""
    home = lab.lan()
    one, two = lab.server("one"), lab.server("two")
    owner = Network.create(home.host("desk"))
    add_node(one, owner, "--country", "DE")
    add_node(two, owner, "--country", "NL")
    owner.sync()
    return SimpleNamespace(one=one, two=two, owner=owner, laptop=home.host("laptop"), phone=home.host("phone"))


def refused(sentence):
    return pytest.raises(Refused, match=sentence)


def names_of(rows):
    return [row["name"] for row in rows]


@contextlib.contextmanager
def cut_off(host, *servers, how="REJECT"):
    rule = ["OUTPUT", "-d", ",".join(server.address for server in servers), "-j", how]
    host.run("iptables", "-A", *rule)
    try:
        yield
    finally:
        host.run("iptables", "-D", *rule)


def admit(rig, host, role="member", **terms):
    """A new device that both servers know."""
    device = rig.owner.admit(host, role, **terms)
    rig.owner.sync()
    return device


def assert_exits_through(server, device, config, transport="udp"):
    with BareTunnel(device.host, config, transport):
        wait_for(lambda: device.host.seen_as() == server.address, f"traffic through {server.name}")


def test_members_and_guests_join_and_their_configurations_carry_traffic(rig):
    link = rig.owner.invite()
    assert len(link) < 400
    assert call("link_info", link=link)["nodes"][0]["country"] == "DE"
    joined = call("join", rig.laptop, link=f" {link}\n", device_name="laptop", user_name="Bea")
    member = Network(rig.laptop, joined)
    assert (member.kind, member.device["user"], member.device["via"]) == ("log", "Bea", "one")
    assert joined["config"] == member.config()
    assert member.sync()["new_changes"] == 0
    assert_exits_through(rig.one, member, member.config())
    assert_exits_through(rig.two, member, member.config("two"), "tls")

    second = member.admit(rig.phone, user=member.device["user_id"])
    assert second.device["user"] == "Bea"
    with refused("^only admins can invite guests$"):
        member.invite("guest")

    rig.owner.sync()
    guest = admit(rig, rig.phone, "guest", exits=["two"], reach=[member])
    seen = guest.summary()
    assert (guest.kind, names_of(seen["nodes"]), len(seen["devices"])) == ("bundle", ["two"], 2)
    assert_exits_through(rig.two, guest, guest.config())


def test_names_settings_and_pools_reach_members_and_guests(rig):
    member = admit(rig, rig.laptop)
    guest = admit(rig, rig.phone, "guest", reach=[member])
    with refused("^use letters, digits and dashes, like dev-app$"):
        member.call("set_name", name="a.internal", target=member.device["key"])
    member.change("set_name", name="wiki", target=member.device["key"], ports=[{"public": 80, "local": 81}], guests=True)
    assert guest.sync()["new_changes"] > 0
    assert guest.names()["table"] == f"wiki={member.device['ip']}"
    assert guest.device["ip"] in member.names()["serve"][0]["allowed"]

    member.change("remove_name", name="wiki")
    assert guest.sync()["new_changes"] > 0
    assert guest.names()["names"] == []
    assert guest.sync()["new_changes"] == 0

    with refused("^2001:db8::1 is an IPv6 address, and the tunnel carries only IPv4 DNS servers$"):
        rig.owner.call("set_settings", dns=["1.1.1.1", "2001:db8::1"])
    rig.owner.call("set_settings", dns=["1.1.1.1", "09.9.9.9"], transports=["tls", "udp"])
    rig.owner.change("set_pool", node=rig.owner.node("two")["key"], prefix=20)
    for device in member, guest:
        device.sync()
        assert "DNS = 1.1.1.1, 9.9.9.9\n" in device.config()
        assert device.summary()["settings"]["dns"] == ["1.1.1.1", "9.9.9.9"]
    pool = ipaddress.ip_network(member.node("two")["pool"])
    assert pool.prefixlen == 20
    assert ipaddress.ip_address(admit(rig, rig.laptop, node="two").device["ip"]) in pool


def test_a_used_expired_or_revoked_link_fails_with_a_sentence(rig):
    used = rig.owner.invite()
    Network.join(rig.laptop, used)
    expired = rig.owner.invite(days=1, now=int(time.time()) - 2 * 86400)
    revoked = rig.owner.call("create_invite", signer_key=rig.owner.admin_secret)
    rig.owner.change("revoke", target="invite", id=revoked["invite_id"])

    for link, sentence in (used, "already been used"), (expired, "has expired"), (revoked["link"], "was revoked"):
        with refused(f"^node answered 403: this invite .*{sentence}$"):
            Network.join(rig.laptop, link)


def test_a_revoked_device_or_person_is_shut_out(rig):
    device, person = admit(rig, rig.laptop), admit(rig, rig.phone, "guest")
    rig.owner.revoke(device)
    [listed] = (entry for entry in rig.owner.summary()["devices"] if entry["key"] == person.device["key"])
    rig.owner.change("revoke", target="user", id=listed["user_id"])

    with refused("^one: node answered 403: unknown or revoked key; two: node answered 403: unknown or revoked key$"):
        device.sync()
    with refused("unknown or revoked key"):
        person.sync()


def test_a_member_who_forks_the_log_hundreds_of_times_can_still_be_revoked(lab):
    owner = Network.create(lab.host("owner"))
    node = LightNode(lab, "node", owner)
    member = owner.admit(owner.host)
    device, twins = member.device, [member.on(member.host) for _ in range(500)]
    for number, twin in enumerate(twins):
        twin.call("set_name", name=f"fork-{number}", target=device["key"], ports=[], device_key=member.device_secret)
    member.take_in(twins)
    member.sync()

    owner.revoke(member)
    wait_for(lambda: device["ip"] not in node.peers(), "the member to be dropped")


def test_two_admins_edits_meet_through_different_servers(rig):
    owner, deputy = rig.owner, admit(rig, rig.laptop)
    assert Mnemonic("english").check(owner.root_phrase)
    key = call("new_admin_key")
    deputy.admin_secret = key["secret"]
    deputy.change("add_admin", admin=key["code"], root=owner.root_phrase.upper())
    owner.sync()

    owner.call("set_name", name="contested", target=owner.device["key"])
    owner.call("set_name", name="owners", target=owner.device["key"])
    deputy.call("set_name", name="contested", target=deputy.device["key"])
    deputy.call("set_name", name="deputys", target=deputy.device["key"])

    def targets(admin):
        return {name["name"]: name["target"] for name in admin.names()["names"]}

    with cut_off(owner.host, rig.two), cut_off(deputy.host, rig.one):
        assert (owner.sync()["node"], deputy.sync()["node"]) == ("one", "two")
        wait_for(lambda: owner.sync() and deputy.sync() and targets(owner) == targets(deputy), "the copies to agree")
    assert set(targets(owner)) == {"contested", "owners", "deputys"}

    owner.change("remove_admin", admin=key["public"], root=owner.root_code)
    deputy.sync()
    assert not deputy.summary()["i_am_admin"]


def test_a_dead_first_server_costs_seconds_and_calls_may_overlap(rig):
    twins = [rig.owner.on(rig.owner.host) for _ in range(4)]
    with cut_off(rig.owner.host, rig.one, how="DROP"), ThreadPoolExecutor() as threads:
        assert {reply["node"] for reply in threads.map(Network.sync, twins)} == {"two"}


def test_a_server_with_another_certificate_is_refused(rig):
    link = rig.owner.invite(node="one")
    rule = f"OUTPUT -d {rig.one.address} -j DNAT --to {rig.two.address}"
    rig.phone.run(f"iptables -t nat -A {rule}")
    try:
        with refused("^node certificate does not match the pin$"):
            Network.join(rig.phone, link)
    finally:
        rig.phone.run(f"iptables -t nat -D {rule}")


def test_a_shared_server_carries_another_network_until_it_is_unshared(rig):
    owner, two = rig.owner, rig.owner.node("two")["key"]
    friends = Network.create(rig.phone, "Friends")
    while friends.summary()["subnet"] == owner.summary()["subnet"]:
        friends = Network.create(rig.phone, "Friends")
    rival = friends.on(rig.phone)

    with refused("clock skew"):
        owner.call("share_node", node=two, now=int(time.time()) + 3600)
    share = owner.call("share_node", node=two, uses=1, days=7)
    assert call("share_info", link=share["link"], now=share["expires"])["expired"]
    with refused("this share code has expired"):
        friends.call("adopt_shared", link=share["link"], now=share["expires"])

    assert friends.call("adopt_shared", link=share["link"], name="borrowed")["node"] == "borrowed"
    wait_until_serving(rig.two, friends)
    wait_for_node(rig.two)
    assert_exits_through(rig.two, friends, friends.config())
    with refused("already used"):
        rival.call("adopt_shared", link=share["link"])
    with refused("^only the person who installed this server can share it$"):
        friends.call("served_networks", node=two)

    def served():
        return {network["name"]: network["shared"] for network in owner.call("served_networks", node=two)["networks"]}

    assert served() == {"Home": False, "Friends": True}
    owner.call("unshare", node=two, network_id=friends.id)
    wait_for(lambda: not rig.two.succeeds("test", "-e", f"/etc/kalvoren/obfs.d/{friends.id}.conf"), "the teardown")
    wait_until_serving(rig.two, owner)
    wait_for_node(rig.two)
    assert served() == {"Home": False}
    with refused("server left this network"):
        friends.sync()


def test_devices_learn_that_the_first_server_was_removed_though_it_still_answers(rig):
    member, guest = admit(rig, rig.laptop), admit(rig, rig.phone, "guest", exits=["one", "two"])
    member.sync()
    stale, old_config = member.on(rig.laptop), member.config()
    rig.owner.change("remove_node", node=rig.owner.node("one")["key"])

    for device in member, guest:
        assert device.sync()["node"] == "two"
        assert names_of(device.summary()["nodes"]) == ["two"]
    with cut_off(rig.laptop, rig.two):
        assert (stale.sync()["node"], names_of(stale.summary()["nodes"])) == ("one", ["one", "two"])
    assert_exits_through(rig.one, member, old_config)
    assert_exits_through(rig.two, member, member.config())


def _changes_of(bundle):
    """The changes of a guest's copy, each as its bytes behind their count."""
    changes, start = [], 0
    while start < len(bundle):
        end = start + 4 + int.from_bytes(bundle[start : start + 4], "little")
        changes.append(bundle[start:end])
        start = end
    return changes


def _signed_or_added_as_node(change, key):
    """Whether the change, behind its count, is signed by that key or adds it as a node (operation 3)."""
    author = 4 + 36 + 32 * int.from_bytes(change[36:40], "little")
    operation = author + 32 + 8
    return change[author : author + 32] == key or change[operation : operation + 33] == b"\x03" + key


@pytest.mark.parametrize("two_down_at_first", [False, True], ids=["both-up", "two-down-once"])
def test_a_removed_server_cannot_keep_a_guest_on_an_older_view(lab, two_down_at_first):
    owner = Network.create(lab.host("owner"))
    one, two = LightNode(lab, "one", owner), LightNode(lab, "two", owner)
    guest = owner.admit(lab.host("guest"), "guest", node="one", exits=["one", "two"])
    assert names_of(guest.summary()["nodes"]) == ["one", "two"]
    two_key = base64.b64decode(owner.node("two")["key"])
    older = [change for change in _changes_of(guest.log) if not _signed_or_added_as_node(change, two_key)]
    assert len(older) < len(_changes_of(guest.log))
    owner.change("remove_node", node=owner.node("one")["key"])

    # It was never told, and answers with what the guest held before, less what "two" added.
    with answering(one, lambda path, body: reply(b"".join(older))):
        if two_down_at_first:
            # Only "two" could show that "one" was removed, so the guest keeps both until it is back.
            two.stop_fronts()
            with refused("^two: .+; one: its view leaves out two, which did not answer$"):
                guest.sync()
            assert names_of(guest.summary()["nodes"]) == ["one", "two"]
            two.start_fronts()
            wait_for_node(two)
        for _ in range(2):
            assert guest.sync()["node"] == "two"
            assert names_of(guest.summary()["nodes"]) == ["two"]


_PEAK = """
import ctypes, json, sys


def peak():
    # Unlike getrusage, this starts again at exec, and so does not count the test's own memory.
    with open("/proc/self/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))


library = ctypes.CDLL("/opt/build/lib/libklv.so")
library.klv_net_call.argtypes = [ctypes.c_char_p]
library.klv_net_call.restype = ctypes.c_void_p
request = sys.stdin.read().encode()
before = peak()
reply = json.loads(ctypes.string_at(library.klv_net_call(request)))
print(json.dumps({"error": reply.get("error"), "grew": peak() - before}))
"""


def test_whatever_a_pinned_server_answers_the_library_takes_little_more_memory_than_that(lab):
    owner = Network.create(lab.host("owner"))
    node = LightNode(lab, "node", owner)
    base = {"kind": owner.kind, "copy": owner.copy, "admin_key": owner.admin_secret, "node": owner.node("node")["key"]}
    body, head = 16 << 20, 8 << 20

    def peak_growth(op, answer, **fields):
        """In MiB, for one call in a process of its own, and the call's failure."""
        with answering(node, lambda path, _: answer):
            request = json.dumps({"op": op, **base, **fields})
            outcome = json.loads(owner.host.output("python3", "-c", _PEAK, input=request))
        return outcome["grew"] / 1024, outcome["error"]

    control, error = peak_growth("served_networks", reply(b"[]"))
    assert error is None
    sync = {"key": owner.device_secret}
    # With how many times the call reads the answer: a sync reads a node's twice, once to pull and once to push.
    cases = [
        ("served_networks", {}, reply(b"[" * body), 1, "the server sent a bad list"),
        ("served_networks", {}, reply(b"[" + b"{}," * (body // 3 - 1) + b"{}]"), 1, "the server sent a bad list"),
        ("sync", sync, reply(b"", headers=["X-Klv-Heads: " + "," * (head - 1024)]), 2, None),
        ("sync", sync, reply(b"", headers=["a:"] * (head // 4)), 1, "too many header lines"),
    ]
    for op, fields, answer, times, sentence in cases:
        grew, error = peak_growth(op, answer, **fields)
        assert sentence is None or error.endswith(sentence)
        read = times * (len(answer[0]) + len(answer[1])) / (1 << 20)
        assert grew - control < 2 * read, (op, answer[0][:60], grew, control)
