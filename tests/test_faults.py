"""A short fault run, and that each of its checks can fail. `./dev faults` makes a long one."""

import contextlib
import re
import socket

import pytest

from lab import wait_for
from lab.faults import checks
from lab.faults.faults import faults_of
from lab.faults.run import Run
from lab.network import Network

PROVIDER_UID = 65531


@pytest.fixture(scope="module")
def run(lab):
    return Run(lab, seed=1)


def test_the_network_comes_through_every_fault_in_every_place(run):
    run.suffer(len(faults_of(run.rig, run.work)))
    assert run.recover() == []


@contextlib.contextmanager
def replaced(file, content):
    original = file.read_bytes()
    file.write_bytes(content)
    yield
    file.write_bytes(original)


@contextlib.contextmanager
def node_with_log(run, log):
    node = run.rig.nodes[1]
    for program in node.programs:
        program.kill()
    with replaced(node.log_file, log):
        yield
    for program in node.programs:
        program.start()


def a_node_forgets(run):
    return node_with_log(run, Network.create(run.rig.street).log)


def a_log_is_cut_short(run):
    return node_with_log(run, run.rig.nodes[1].copy()[:-1])


@contextlib.contextmanager
def a_revoked_peer_returns(run):
    node, device = run.rig.nodes[0], run.work.ledger.joined["last"].device
    node.run(f"wg set klv0 peer {device['wg']} allowed-ips {device['ip']}/32")
    yield
    node.run(f"wg set klv0 peer {device['wg']} remove")


@contextlib.contextmanager
def connections_pile_up(run):
    node = run.rig.nodes[0]
    with contextlib.ExitStack() as connections, node.network():
        for _ in range(500):
            connections.enter_context(socket.create_connection((node.address, 443))).sendall(b"\x16\x03\x01")
        yield


@contextlib.contextmanager
def a_program_passes_for_the_provider(run):
    run.rig.ann.machine.run("setpriv", f"--reuid={PROVIDER_UID}", "curl", run.rig.lab.site.url)
    yield


@contextlib.contextmanager
def an_app_ends(run):
    run.rig.dan.app.process.kill()
    yield


@pytest.mark.parametrize(
    "damage, expected",
    [
        (a_revoked_peer_returns, {"peers_are_the_devices": "has 1 peers", "revoked_devices_are_shut_out": "carries"}),
        (connections_pile_up, {"resources_are_back": "fronts holds more descriptors.*fronts holds more memory"}),
        (a_node_forgets, {"copies_agree": "two lacks", "nothing_acknowledged_is_lost": "two lacks .* acknowledged"}),
        (a_log_is_cut_short, {"files_load": "two's copy does not load"}),
        (a_program_passes_for_the_provider, {"nothing_left_in_the_clear": "ann sent .*tcp"}),
        (an_app_ends, {"nothing_crashed_or_hung": "dan's app ended by itself"}),
    ],
)
def test_the_checks_notice(run, damage, expected):
    with damage(run):
        for name, pattern in expected.items():
            wait_for(lambda: re.search(pattern, "; ".join(getattr(checks, name)(run))), f"{name} to fail")
