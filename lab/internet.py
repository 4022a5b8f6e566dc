"""The lab's internet: one router in the middle, and around it public hosts and LANs behind NAT."""

import contextlib
import functools
import itertools
import sys
import tempfile
from pathlib import Path

from .dns import Dns
from .host import Host
from .janitor import janitor
from .servers import Server, SshKey, VirtualServer
from .site import Site
from .systemd_host import SystemdHost
from .wiring import Subnet, Uplink, ip

_FORWARDING = {"net.ipv4.ip_forward": 1, "net.ipv6.conf.all.forwarding": 1}
_LOG_LINES = 60


class Lab:
    """Use as a context manager. Labs share nothing, so any number can run at once with the same addresses."""

    #: The labs that are running in this process.
    running = []

    def __init__(self):
        self.machines = []
        self._subnets = itertools.count(1)
        self._files = itertools.count(1)
        self._owned = contextlib.ExitStack()

    def __enter__(self):
        with self._owned:
            #: Scratch space that the test and all hosts see under the same name.
            self.folder = Path(tempfile.mkdtemp(prefix="klv-lab-", dir="/tmp"))
            self.own(janitor('rm -rf "$1"', self.folder))
            self.folder.chmod(0o755)
            self.backbone = self.unplugged_host("backbone")
            self.backbone.sysctl(_FORWARDING)
            self.dns = Dns(self._dns_host())
            self.site = self.add_site("whoami.example")
            self._owned = self._owned.pop_all()
        Lab.running.append(self)
        return self

    def __exit__(self, _type, error, _traceback):
        Lab.running.remove(self)
        with self._owned:
            if isinstance(error, Exception):
                for title, text in self.logs():
                    print(f"--- {title}\n{text}", file=sys.stderr)

    def own(self, context):
        """Enters a context manager, and leaves it when the lab ends, the latest first."""
        return self._owned.enter_context(context)

    def add(self, machine):
        """Takes on a machine, to show its logs and to close it."""
        self.machines.append(self.own(contextlib.closing(machine)))
        return machine

    def new_file(self, name):
        return self.folder / f"{next(self._files)}-{name}"

    def unplugged_host(self, name):
        return self.add(Host(self, name))

    def host(self, name):
        """A host whose eth0 has a public address, on a subnet of its own."""
        return self.plug(self.unplugged_host(name))

    def server(self, name):
        """A rented server: a fresh Debian with systemd and sshd, on a public address."""
        return self.plug(self.add(Server(self, name)))

    def virtual_server(self, name):
        """The same on a kernel of its own, which has WireGuard. Much slower."""
        return self.add(VirtualServer(self, name))

    def systemd_host(self, name):
        """A host that runs systemd, still to be given to `Lab.plug` or `Lan.attach`."""
        return self.add(SystemdHost(self, name))

    @functools.cached_property
    def ssh_key(self):
        """The key that lets root into this lab's servers."""
        return SshKey(self.new_file("ssh-key"))

    def lan(self, name="home"):
        return Lan(self, name)

    def add_site(self, name):
        """A Site on a host of its own. Its name has the IPv4 address only."""
        site = Site(self.host(name), name)
        self.dns.records[name] = [site.address]
        return site

    def new_subnet(self):
        # Not from the ranges for documentation, which programs may rightly refuse to take for public.
        number = next(self._subnets)
        return Subnet(f"45.80.{number}.", f"2a0e:80:{number}::")

    def new_public_uplink(self):
        subnet = self.new_subnet()
        return Uplink(self.backbone, f"to{subnet.prefix}0", subnet, 10)

    def plug(self, host):
        """Gives a host a public address, and returns the host."""
        self.new_public_uplink().connect(host)
        return host

    def logs(self):
        """Pairs of a title and the end of a log."""
        logs = (log for machine in self.machines for log in machine.logs())
        return [(title, "\n".join(text.splitlines()[-_LOG_LINES:])) for title, text in logs if text]

    def _dns_host(self):
        host = self.host("dns")
        ip(host, f"address add {Dns.address}/32 dev lo")
        ip(self.backbone, f"route add {Dns.address} via {host.address}")
        return host


class Lan:
    """A home network. Its router hides IPv4 behind its public `address`, routes IPv6, and answers DNS at `gateway`."""

    def __init__(self, lab, name):
        self.lab = lab
        self.router = lab.host(f"{name}-router")
        self.address = self.router.address
        self.subnet = Subnet(f"192.168.{self.address.split('.')[2]}.", lab.new_subnet().prefix6)
        self.gateway, _ = self.subnet.addresses(1)
        self._numbers = itertools.count(100)

        # Without an address of its own, a bridge takes its lowest port's, and a new host could cut the others off.
        bridge = "link add lan address 02:00:00:00:00:01 type bridge mcast_snooping 0"
        ip(self.router, bridge, *self.subnet.assign(1, "lan"))
        ip(lab.backbone, f"route add {self.subnet.prefix6}/64 via {self.router.address6}")
        self.router.sysctl(_FORWARDING)
        self.router.run("iptables -t nat -A POSTROUTING -o eth0 -j MASQUERADE")
        self.router.run(f"iptables -t nat -A PREROUTING -d {self.gateway} -p udp --dport 53 -j DNAT --to {Dns.address}")

    def host(self, name):
        host = self.lab.unplugged_host(name)
        self.attach(host)
        return host

    def attach(self, host, interface="eth0", metric=100):
        """Plugs a host in, perhaps as its second uplink; the lowest metric wins. Returns its address here."""
        number = next(self._numbers)
        Uplink(self.router, f"port{number}", self.subnet, number, "lan", interface, metric).connect(host)
        return self.subnet.addresses(number)[0]
