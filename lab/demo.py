"""The whole product at work in the lab: a node, a network, two devices and their tunnels."""

import json
import signal
import sys

from .device import Device
from .internet import Lab
from .light_node import LightNode
from .network import Network
from .waiting import wait_for

SECONDS_PER_MEASUREMENT = 3


def step(title):
    print(f"\n\033[1m{title}\033[0m" if sys.stdout.isatty() else f"\n{title}", flush=True)


def show(label, value):
    print(f"  {label:<36}{value}", flush=True)


def show_what_the_site_sees(lab, machines, whose):
    for machine in machines:
        address = wait_for(lambda: machine.fetch(f"http://{lab.site.name}/"), lab.site.name)
        show(f"{lab.site.name} sees the {machine.name} as", f"{address} ({whose[address]})")


def megabits(machine, server, *options):
    report = machine.output("iperf3", "--json", "--client", server, "--time", SECONDS_PER_MEASUREMENT, *options)
    return json.loads(report)["end"]["sum_received"]["bits_per_second"] / 1e6


def show_throughput(lab, device):
    for transport, label in [("udp", "disguised as random UDP"), ("tls", "disguised as HTTPS")]:
        device.switch(transport)
        rates = []
        for options in (["--reverse"], []):
            with lab.site.host.spawn("iperf3", "--server", "--one-off"):
                lab.site.host.wait_for_port(5201)
                rates.append(megabits(device.machine, lab.site.address, *options))
        show(label, "{:,.0f} Mbit/s down, {:,.0f} Mbit/s up".format(*rates))


def demonstrate(lab):
    home, cafe = lab.lan("home"), lab.lan("cafe")
    laptop, desktop = cafe.host("laptop"), home.host("desktop")
    whose = {home.address: "the router at home", cafe.address: "the cafe's router"}
    show("a laptop in a cafe", laptop.address)
    show("a desktop at home", desktop.address)

    step("Without a tunnel")
    show_what_the_site_sees(lab, [laptop, desktop], whose)

    step("Creating a network on the laptop, and setting a node up for it")
    network = Network.create(laptop)
    node = LightNode(lab, "node", network)
    whose[node.address] = "the node"
    show("the node listens at", ", ".join(node.init["endpoints"]))
    show("the laptop's private address", network.device["ip"])

    step("Inviting the desktop, which joins")
    link = network.invite()
    show("the invitation", f"{link[:40]}...")
    joined = Network.join(desktop, link)
    network.sync()
    network.change("set_name", name="desktop", target=joined.device["key"], ports=[])
    show("the desktop's private address", joined.device["ip"])

    step("Bringing both tunnels up")
    devices = {}
    for machine, member, transport in [(laptop, network, "udp"), (desktop, joined, "tls")]:
        node.wait_for_peer(member.device["ip"])
        devices[machine] = lab.own(Device(machine))
        devices[machine].connect(member.config(), transport, names=member.names()["table"], lock=True)
        show(f"the {machine.name}, over {transport.upper()}", devices[machine].state.status)
    show_what_the_site_sees(lab, [laptop, desktop], whose)

    step("One device reaching the other")
    lines = laptop.output("ping", "-n", "-c1", "-w30", "desktop.internal").splitlines()
    show("laptop$ ping desktop.internal", next(line for line in lines if "bytes from" in line))

    step("One TCP stream between the laptop and the web site")
    show_throughput(lab, devices[laptop])
    print("  The lab's node runs WireGuard in user space, which limits these figures.")


def main():
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    step("Starting the lab: a small internet in network namespaces, apart from this machine's own network")
    try:
        with Lab() as lab:
            try:
                demonstrate(lab)
            finally:
                signal.signal(signal.SIGINT, signal.SIG_IGN)
                step("Cleaning up")
    except KeyboardInterrupt:
        sys.exit(128 + signal.SIGINT)


if __name__ == "__main__":
    main()
