"""A network of 1,000 devices: reading it, joining it, and revoking a device in it."""

import base64
import re
import subprocess

from lab import BUILD, wait_for
from lab.light_node import STATE, LightNode
from lab.network import Network

from .probes import milliseconds
from .run import Samples

DEVICES = 1000


def crowded_network(lab):
    """Its admin's copy, and its first node, whose agent knows them all."""
    network = Network.create(lab.host("admin"))
    node, log = LightNode(lab, "first", network), lab.new_file("crowd.log")
    log.write_bytes(network.log)
    node.run("bench-crowd", log, network.admin_secret, f"{STATE}/node.key", DEVICES)
    network.copy = base64.b64encode(log.read_bytes()).decode()
    network.sync()
    return network, node


def measure(run):
    (network, first), samples = crowded_network(run.lab), Samples()
    second = LightNode(run.lab, "second", network)
    network.sync()
    wait_for(lambda: len(first.peers()) == len(second.peers()) == DEVICES, "both nodes to admit everybody")
    # So that it can learn of a revocation only from the first.
    network.host.run("ip", "route", "add", "unreachable", second.address)

    def revoke(device):
        network.change("revoke", target="device", id=device["key"])
        wait_for(lambda: device["ip"] not in second.peers(), "the second node to drop the device")

    others = (device for device in network.summary()["devices"] if not device["me"])
    for _, device in zip(run.rounds, others):
        samples.add("read", milliseconds(lambda: (network.summary(), network.names())))
        samples.add("revoke", milliseconds(lambda: revoke(device)) / 1000)
    for node in (first, second):
        node.agent.stop()

    size = f"{DEVICES:,} devices"
    run.at_most(f'{size}: "summary" and "names" together', samples["read"], 100, " ms")
    run.at_most(f"{size}: a join on the node", _join_on_the_node(), 50, " ms")
    run.at_most(f"{size}: a revocation enforced on a second node", samples["revoke"], 5, " s")


def _join_on_the_node():
    """From outside, the node's part could not be told from the newcomer's own check of the log."""
    return float(re.search(r"([\d.]+) ms", subprocess.check_output(BUILD / "bin/bench_agent_join", text=True))[1])
