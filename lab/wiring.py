"""Subnets, and the cables between hosts and their routers."""

import dataclasses
import subprocess

from .host import LocalMachine
from .waiting import wait_for


def ip(host, *lines):
    host.run("ip", "-batch", "-", input="\n".join(lines) + "\n")


@dataclasses.dataclass(frozen=True)
class Subnet:
    """A /24 and a /64, each written up to its last part. The gateway is number 1."""

    prefix: str
    prefix6: str

    def addresses(self, number):
        return f"{self.prefix}{number}", f"{self.prefix6}{number}"

    def assign(self, number, interface):
        """The lines for `ip` that bring an interface up as that number."""
        address, address6 = self.addresses(number)
        return [
            f"address add {address}/24 dev {interface}",
            f"address add {address6}/64 dev {interface} nodad",
            f"link set {interface} up",
        ]


@dataclasses.dataclass(frozen=True)
class Uplink:
    """A host's place on a subnet. The router's port either joins a bridge or is the gateway itself."""

    router: LocalMachine
    port: str
    subnet: Subnet
    number: int
    bridge: str | None = None
    interface: str = "eth0"
    metric: int = 100

    def lay_cable(self, host):
        # Both ends are born in their hosts, so this machine's own network never sees them.
        near = f"name {self.interface} address 02:00:00:00:00:{self.number:02x} netns {host.pid}"
        far = f"name {self.port} netns {self.router.pid}"
        subprocess.run(f"ip link add {near} type veth peer {far}".split(), check=True)
        if self.bridge:
            ip(self.router, f"link set {self.port} master {self.bridge} up")
        else:
            ip(self.router, *self.subnet.assign(1, self.port))

    def connect(self, host):
        self.lay_cable(host)
        way = f"dev {self.interface} metric {self.metric}"
        routes = (f"route add default via {gateway} {way}" for gateway in self.subnet.addresses(1))
        ip(host, *self.subnet.assign(self.number, self.interface), *routes)
        # Until the link's own address has passed its check for duplicates, neither it nor its route is settled.
        settled = ("ip", "-6", "address", "show", "dev", self.interface, "scope", "link", "-tentative")
        wait_for(lambda: host.output(*settled), f"the link-local address of {host.name}'s {self.interface}")
        host.uplinks.append(self)
        host.address, host.address6 = host.uplinks[0].subnet.addresses(host.uplinks[0].number)

    def disconnect(self, host):
        self.router.run("ip", "link", "delete", self.port, check=False)  # It goes by itself with a dead host.
        host.uplinks.remove(self)
