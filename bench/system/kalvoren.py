"""Kalvoren as a contender: the real extension, and a node with the real fronts."""

import re

from lab import wait_for
from lab.device import Device
from lab.light_node import INTERFACE, STATE, LightNode
from lab.network import Network

from .contenders import MTU, Contender, plug_into
from .probes import find_process


def fronts_of(node):
    return find_process(node, "--full", "^klv-node serve")


def as_installed(lab, transport):
    """Behind the fronts is wireguard-go, as on every node of the lab."""
    return _connect(lab, f"as installed, {transport}", transport, _keep_wireguard_go)


def our_part(lab, transport):
    """Behind the fronts is bench-peer, since wireguard-go would hide what the rest can carry."""
    return _connect(lab, f"our part, {transport}", transport, _put_in_bench_peer)


def _connect(lab, name, transport, arrange_wireguard):
    client = lab.unplugged_host("client")
    network = Network.create(client)
    node = LightNode(lab, "node", network)
    plug_into(node, client)
    node.wait_for_peer(network.device["ip"])
    address = re.search(r"inet (\S+)", node.output("ip", "-4", "address", "show", INTERFACE))[1]
    wireguard = arrange_wireguard(node, address)

    device = lab.own(Device(client))
    device.connect(network.config(), transport.lower())
    processes = {"client": device.provider_pid, "host": device.host.pid, "fronts": fronts_of(node), "server": wireguard}
    return Contender(name, client, node, address.partition("/")[0], processes)


def _keep_wireguard_go(node, _address):
    return find_process(node, "wireguard-go")


def _put_in_bench_peer(node, address):
    device_key, port = (node.output("wg", "show", INTERFACE, what) for what in ("peers", "listen-port"))
    node.agent.stop()
    node.run("ip", "link", "delete", INTERFACE)
    wait_for(lambda: not node.listens(port, "udp"), "wireguard-go to end")

    peer = node.spawn("bench-peer", INTERFACE, f"127.0.0.1:{port}", f"{STATE}/wg.key", device_key)
    peer.wait_until(node.path(f"/sys/class/net/{INTERFACE}").exists, "its interface")
    node.run(f"ip address add {address} dev {INTERFACE} && ip link set {INTERFACE} mtu {MTU} up")
    return peer.pid
