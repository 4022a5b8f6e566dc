"""What has to hold once the faults have ended. Each check yields a sentence for whatever it finds wrong."""

import base64
import json

from ..device import Device
from ..network import Refused, call, changes_in
from .rig import is_alive
from .usage import usage_of

#: In kB. The allocator keeps some of what a burst of work needed, and an app holds each change in many forms.
_MEMORY_SLACK, _MEMORY_PER_CHANGE = 6000, 24
#: Some are opened at their first use, and a laptop may have come to rest on another node or transport.
_DESCRIPTOR_SLACK = 4


def _read(op, log, **fields):
    return call(op, kind="log", copy=base64.b64encode(log).decode(), **fields)


def _devices(node):
    return {device["name"]: device for device in _read("summary", node.copy())["devices"]}


def _differences(holders):
    changes = {holder.name: changes_in(holder.copy()) for holder in holders}
    everything = set().union(*changes.values())
    for name, held in changes.items():
        if held != everything:
            yield f"{name} lacks {len(everything - held)} changes that others have"


def nodes_agree(run):
    yield from _differences(run.rig.nodes)


def copies_agree(run):
    holders = run.rig.nodes + run.rig.members
    yield from _differences(holders)
    if len({json.dumps(_read("summary", holder.copy(), now=1)) for holder in holders}) > 1:
        yield "the copies give different states"


def nothing_acknowledged_is_lost(run):
    ledger = run.work.ledger
    for node in run.rig.nodes:
        if lost := ledger.changes - changes_in(node.copy()):
            yield f"{node.name} lacks {len(lost)} acknowledged changes"
        if lost := ledger.names - {entry["name"] for entry in _read("names", node.copy())["names"]}:
            yield f"{node.name} lacks the names {sorted(lost)}"
        devices = _devices(node).keys()
        if lost := ledger.joined.keys() - ledger.doomed - devices:
            yield f"{node.name} lacks the devices {sorted(lost)}"
        if back := ledger.revoked & devices:
            yield f"{node.name} lists the revoked devices {sorted(back)}"


def peers_are_the_devices(run):
    for node in run.rig.nodes:
        wanted, peers = {device["wg"] for device in _devices(node).values()}, node.peer_keys()
        if peers != wanted:
            yield f"{node.name} has {len(peers - wanted)} peers too many and {len(wanted - peers)} too few"


def _gets_through(host, network, node):
    with Device(host) as device:
        device.save(network.config(node.name))
        device.start()
        device.wait_for_status("connected")
        return host.seen_as() == node.address


def revoked_devices_are_shut_out(run):
    """All of them try to sync, and the last one tries each node's tunnel, which has just let the owner through."""
    rig, ledger = run.rig, run.work.ledger
    revoked = [visitor for name, visitor in ledger.joined.items() if visitor and name in ledger.revoked]
    for visitor in revoked:
        try:
            visitor.sync()
            yield "a revoked device can sync"
        except Refused as refusal:
            if str(refusal).count("unknown or revoked key") != len(rig.nodes):
                yield f"a revoked device was not refused by every node: {refusal}"
    for node in rig.nodes:
        if not _gets_through(rig.street, rig.network, node):
            yield f"{node.name} does not carry the owner's traffic"
        if _gets_through(rig.street, revoked[-1], node):
            yield f"{node.name} carries a revoked device's traffic"


def tunnels_carry_traffic(run):
    exits = {node.name: node.address for node in run.rig.nodes}
    for laptop in run.rig.members:
        state, seen = laptop.app.tunnel(), laptop.machine.seen_as()
        # An app that was killed just after a switch cannot know that it took effect, and shows it as waiting.
        if seen not in [exits[name] for name in (state["node"], state["pending"]) if name] or not state["locked"]:
            yield f"{laptop.name} is seen as {seen}, and its app says {state}"


def files_load(run):
    rig = run.rig
    for holder in rig.nodes + [laptop for laptop in rig.laptops if laptop.mode or laptop.network_file.exists()]:
        try:
            _read("summary", holder.copy())
        except (Refused, ValueError) as error:
            yield f"{holder.name}'s copy does not load: {error}"
    for laptop in rig.members:
        if sorted(path.name for path in laptop.preferences_file.parent.glob("[!.]*")) != ["preferences.json"]:
            yield f"{laptop.name}'s preferences are gone, or were set aside"
        if "profile" in laptop.host.log.partition("\n")[0] or laptop.app.call("net.state")["networks"] != ["Home"]:
            yield f"{laptop.name} has lost its profile or its network"


def resources_are_back(run):
    """The fronts keep a socket for each UDP client for up to six minutes, which only a patient run waits out."""
    now = usage_of(run.rig)
    allowance = _MEMORY_SLACK + _MEMORY_PER_CHANGE * len(run.work.ledger.changes)
    for name, before in run.usage_before.items():
        if not (after := now.get(name)):
            yield f"{name} does not run"
            continue
        lingering = 0 if run.patient or "fronts" not in name else after.udp_sockets - before.udp_sockets
        if after.descriptors - lingering > before.descriptors + _DESCRIPTOR_SLACK:
            yield f"{name} holds more descriptors: from {before} to {after}"
        if after.memory > before.memory + allowance:
            yield f"{name} holds more memory: from {before} to {after}"


def nothing_left_in_the_clear(run):
    yield from run.work.leaks()


def nothing_crashed_or_hung(run):
    yield from run.work.mishaps
    for program in run.rig.programs:
        if program.deaths or not is_alive(program.pid):
            yield f"{program.name} ended by itself"
    for laptop in run.rig.members:
        yield from (f"{laptop.name}'s provider ended by itself: {how}" for how in laptop.provider_deaths())
