"""A node keeps exactly what it answers: requests at once on a failing disk, lost answers, damaged files."""

import contextlib
import subprocess
import threading

import pytest

from lab import wait_for
from lab.disk import Disk
from lab.light_node import INTERFACE, STATE, LightNode
from lab.network import Network, Refused
from lab.node_install import wait_until_serving

NOT_SAVED = "node answered 500: the server could not save its state"


def joins_at_once(lab, link, names, while_answering=lambda count: None):
    """Each name's device joins through the link, all at once. Gives each one's Network, or its refusal."""
    outcomes, answered, lock = {}, [0], threading.Lock()

    def join(name):
        try:
            outcome = Network.join(lab.host(name), link, name)
        except Refused as refusal:
            outcome = refusal
        with lock:
            outcomes[name] = outcome
            answered[0] += 1
            while_answering(answered[0])

    threads = [threading.Thread(target=join, args=(name,)) for name in names]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return outcomes


def refusal_of(call):
    try:
        call()
    except Refused as refusal:
        return str(refusal).removesuffix(" (agent not running or wrong network)")
    return None


def assert_kept(node, outcomes):
    """Every device that was answered with its copy has its peer and can sync; every refusal was a save's."""
    for name, outcome in outcomes.items():
        if isinstance(outcome, Refused):
            assert str(outcome) == NOT_SAVED, name
            continue
        node.wait_for_peer(outcome.device["ip"])
        outcome.sync()


@contextlib.contextmanager
def fault_in_agent(node, fault):
    """Injects `fault` (strace's words) into the running agent's system calls for as long as the block runs."""
    tracer = subprocess.Popen(
        ["strace", "-f", "-qq", "-o", "/dev/null", "-p", str(node.agent.pid), "-e", "trace=fsync", "-e", f"inject={fault}"],
        stdin=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
    )
    # strace stops the threads as it attaches them, and says nothing: the agent answering shows that it is done.
    wait_for(lambda: f"TracerPid:\t{tracer.pid}" in open(f"/proc/{node.agent.pid}/status").read(), "strace to attach")
    try:
        yield
    finally:
        # strace does not always end on SIGTERM while it injects; on its end the kernel detaches it anyway.
        tracer.kill()
        tracer.wait()


def test_joins_at_once_on_a_full_disk_keep_exactly_what_they_answer(lab):
    owner = Network.create(lab.host("crowded"))
    node = LightNode(lab, "thronged", owner)
    link = owner.invite(uses=20)
    peers = node.peers()

    # Control: with room, all of them join.
    outcomes = joins_at_once(lab, link, [f"early-{number}" for number in range(4)])
    assert not [name for name, outcome in outcomes.items() if isinstance(outcome, Refused)]
    assert_kept(node, outcomes)

    disk = Disk(node, f"{STATE}/networks")
    disk.fill()
    with pytest.raises(Refused, match=NOT_SAVED):
        Network.join(lab.host("alone"), link, "alone")
    # Room comes back while the requests overlap: those that were refused must have left nothing behind, and
    # those that were answered must have been kept.
    outcomes = joins_at_once(lab, link, [f"phone-{number}" for number in range(8)], lambda count: count == 2 and disk.free())
    owner.sync()
    refused = [name for name, outcome in outcomes.items() if isinstance(outcome, Refused)]
    print(f"{len(refused)} of {len(outcomes)} joins were refused while the disk was full")
    assert refused and len(refused) < len(outcomes)
    assert_kept(node, outcomes)
    assert len(node.peers() - peers) == 4 + len(outcomes) - len(refused)

    # Each that was refused can join again with the same link.
    assert_kept(node, joins_at_once(lab, link, refused))
    owner.sync()
    assert len(owner.summary()["devices"]) == 1 + 4 + len(outcomes)


def test_a_save_whose_folder_cannot_be_synced_after_its_rename_is_kept(lab):
    owner = Network.create(lab.host("brittle"))
    node = LightNode(lab, "brittle-node", owner)
    link = owner.invite()
    # The first fsync is the new file's, the second its folder's, after the rename.
    with fault_in_agent(node, "fsync:error=EIO:when=2"):
        phone = Network.join(lab.host("brittle-phone"), link, "phone")
    node.wait_for_peer(phone.device["ip"])
    phone.sync()
    with pytest.raises(Refused, match="403: this invite has already been used"):
        Network.join(lab.host("second-phone"), link, "second phone")
    assert not [line for line in node.agent.log.splitlines() if "merged" in line]


def test_a_join_whose_answer_was_lost_is_made_again_with_the_same_key(lab):
    owner = Network.create(lab.host("patient"))
    node = LightNode(lab, "forgetful", owner)
    link = owner.invite()
    joined = {}

    def join():
        joined["phone"] = Network.join(lab.host("patient-phone"), link, "phone")

    # The agent is killed once the join is in place on disk, before it answers.
    with fault_in_agent(node, "fsync:signal=SIGKILL:when=2"):
        joining = threading.Thread(target=join)
        joining.start()
        node.agent.wait()
    node.start_agent()
    joining.join()
    phone = joined["phone"]
    node.wait_for_peer(phone.device["ip"])
    phone.sync()
    owner.sync()
    assert [device["name"] for device in owner.summary()["devices"]].count("phone") == 1


def test_a_restart_on_a_read_only_disk_refuses_only_what_would_add_something(lab):
    owner = Network.create(lab.host("frozen"))
    node = LightNode(lab, "frozen-node", owner)
    member = owner.admit(lab.host("frozen-member"))
    node.run("mount", "--bind", f"{STATE}/networks", f"{STATE}/networks")
    node.run("mount", "-o", "remount,bind,ro", f"{STATE}/networks")
    node.agent.kill()
    node.start_agent()

    owner.sync()
    member.sync()
    # Control: the disk does refuse what would add something.
    owner.call("set_name", name="wiki", target=owner.device["key"], ports=[])
    with pytest.raises(Refused, match=NOT_SAVED):
        owner.sync()
    member.sync()
    node.run("mount", "-o", "remount,bind,rw", f"{STATE}/networks")
    owner.sync()
    member.sync()
    assert "wiki" in str(member.names())


def test_a_damaged_log_stops_only_its_own_network(lab):
    owner = Network.create(lab.host("careful"))
    node = LightNode(lab, "mixed", owner)
    club = Network.create(lab.host("clubber"), "Club")
    club.add_node(node.init, node.name)
    node.run("klv-node", "agent", "import", "-", input=club.log)
    wait_until_serving(node, club)
    club.sync()

    damaged = f"{STATE}/networks/{club.id}/log.bin"
    node.run("truncate", "-s", "-7", damaged)
    node.agent.kill()
    node.start_agent()
    assert club.id in node.agent.log and damaged in node.agent.log
    # The fronts are restarted without the damaged network's parameters, and refuse connections meanwhile.
    wait_for(lambda: refusal_of(club.sync) == f"{node.name}: the node does not know this network", "the refusal")
    owner.sync()
