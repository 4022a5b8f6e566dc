"""The whole product at work in the lab: a node, a network, two devices and their tunnels."""

import json
import os
import signal
import sys

from .desktop import Session
from .device import Device
from .display import share_own_display
from .internet import Lab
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


def open_the_app(session, model):
    """In place of the model that has been steered so far, with the tunnel off."""
    model.call("tunnel.disconnect")
    model.tunnel(status="disconnected")
    model.quit()
    share_own_display(session)
    app = session.spawn("Kalvoren", "klv://window")
    print("  Turn the switch on. To end the demo, quit the app or press Ctrl-C here.", flush=True)
    if app.wait(timeout=None) != 0:
        print(app.log)


def demonstrate(lab):
    home, cafe = lab.lan("home"), lab.lan("cafe")
    laptop, desktop = cafe.host("laptop"), home.host("desktop")
    whose = {home.address: "the router at home", cafe.address: "the cafe's router"}
    show("a laptop in a cafe", laptop.address)
    show("a desktop at home", desktop.address)

    step("Without a tunnel")
    show_what_the_site_sees(lab, [laptop, desktop], whose)

    step("Creating a network in the laptop's app, which installs a rented server over SSH")
    session, node = Session(laptop), lab.server("node")
    whose[node.address] = "the node"
    app = lab.own(session.drive())
    owner = app.call("net.create", name="Home", device="laptop")
    app.add_server(node, key=session.install_ssh_key())
    show(f"the node at {node.address}", f"klv-node is {node.output('systemctl is-active klv-node')}")
    show("the laptop's private address", owner["ip"])

    step("Inviting the desktop, which joins")
    link = app.call("net.invite")["link"]
    show("the invitation", f"{link[:40]}...")
    joined = Network.join(desktop, link)
    app.call("net.sync")
    app.call("net.set_name", name="desktop", device="desktop")
    show("the desktop's private address", joined.device["ip"])

    step("Bringing both tunnels up")
    wait_for(lambda: joined.device["ip"] in node.output("wg show klv0 allowed-ips"), "the node to admit the desktop")
    app.call("net.use")
    app.activate()
    app.call("tunnel.connect")
    show("the laptop, from its app", app.tunnel(status="connected")["status"])
    device = lab.own(Device(desktop))
    device.connect(joined.config(), "tls", names=joined.names()["table"], lock=True)
    show("the desktop, over TLS", device.state.status)
    show_what_the_site_sees(lab, [laptop, desktop], whose)

    step("One device reaching the other")
    lines = laptop.output("ping", "-n", "-c1", "-w30", "desktop.internal").splitlines()
    show("laptop$ ping desktop.internal", next(line for line in lines if "bytes from" in line))

    step("One TCP stream between the desktop and the web site")
    show_throughput(lab, device)
    print("  The lab's node runs WireGuard in user space, which limits these figures.")

    if os.environ.get("DISPLAY"):
        step("Opening the laptop's app on this screen")
        open_the_app(session, app)


def main():
    # Ctrl-C ends the process on the spot, and the lab goes with it. An exception could arrive halfway through
    # starting a command, and leave the lab waiting for a process that it never learned of.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    step("Starting the lab: a small internet in network namespaces, apart from this machine's own network")
    with Lab() as lab:
        demonstrate(lab)
        step("Cleaning up")


if __name__ == "__main__":
    main()
