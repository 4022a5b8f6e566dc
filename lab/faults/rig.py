"""Three nodes and four laptops, with a handle on everything that is to go wrong."""

import base64
import concurrent.futures
import json
import re
import signal
import struct
from functools import partial
from pathlib import Path

from .. import namespaces
from ..desktop import Session
from ..device import EXTENSION, SOCKET
from ..disk import Disk
from ..light_node import STATE, LightNode
from ..network import Network

PROFILE = "/var/lib/kalvoren-tunnel/profile"


def _status(pid):
    try:
        return Path(f"/proc/{pid}/status").read_text()
    except (FileNotFoundError, ProcessLookupError):
        return ""


def is_alive(pid):
    return "RssAnon" in _status(pid)


def side_by_side(*calls):
    with concurrent.futures.ThreadPoolExecutor(len(calls)) as threads:
        return list(threads.map(lambda call: call(), calls))


class Clock:
    """The wall clock of the programs that are started with `env`."""

    def __init__(self, lab):
        self._file = lab.new_file("clock-error")
        self._file.write_bytes(bytes(8))
        self._file.chmod(0o644)
        self.env = {"LD_PRELOAD": "/opt/build/lib/libwrong-clock.so", "LAB_CLOCK_ERROR": self._file}

    def set_error(self, seconds):
        with self._file.open("r+b") as file:
            file.write(struct.pack("q", seconds))


class Program:
    """One that is killed and started again. `start` returns its process id, as the test sees it."""

    def __init__(self, name, start, kill):
        self.name, self._start, self._kill = name, start, kill
        #: How often it was found to have ended by itself.
        self.deaths = 0
        self.start()

    def start(self):
        self.pid = self._start()

    def kill(self):
        self.deaths += not is_alive(self.pid)
        self._kill()


class Node(LightNode):
    def __init__(self, lab, name, network):
        super().__init__(lab, name, network)
        self.public_address = self.address
        self.log_file = self.path(f"{STATE}/networks/{network.id}/log.bin")
        self.agent.kill()
        self.disk = Disk(self, STATE)
        self.programs = [
            Program(f"{name}'s agent", self._start_agent, lambda: self.agent.kill()),
            Program(f"{name}'s fronts", self._start_fronts, self._kill_fronts),
        ]

    def _start_agent(self):
        self.start_agent()
        return self.agent.pid

    def _start_fronts(self):
        self.start_fronts()
        [pid] = (pid for pid in namespaces.children(self.pid) if "klv-node" in _status(pid))
        return pid

    def _kill_fronts(self):
        self.run("kill -KILL $(cat /run/lab/units/klv-node.pid); systemctl stop klv-node")

    def copy(self):
        return self.log_file.read_bytes()

    def peer_keys(self):
        return set(self.output("wg show klv0 peers").split())


class Laptop(Session):
    """Alone in its LAN, with the extension and the app running."""

    def __init__(self, lab, name, network):
        lan = lab.lan(name)
        super().__init__(lan.host(name), name)
        self.name, self.public_address = name, lan.address
        #: Its kill switch, once it has connected.
        self.mode = None

        data, settings = f"{self.home}/.local/share/Kalvoren", f"{self.home}/.config/Kalvoren"
        self.network_file = self.machine.path(f"{data}/networks/{network.id}.json")
        self.preferences_file = self.machine.path(f"{settings}/preferences.json")
        self.run("mkdir", "-p", data, settings)
        self.machine.run("mkdir", Path(PROFILE).parent)
        self.disk = Disk(self.machine, data, settings, Path(PROFILE).parent)
        self.app_clock, self.tunnel_clock = Clock(lab), Clock(lab)

        self.host_program = Program(f"{name}'s host", self._start_host, lambda: self.host.kill())
        self.app_program = Program(f"{name}'s app", self._start_app, lambda: self.app.process.kill())
        self.programs = [self.host_program, self.app_program]

    def _start_host(self):
        owner = self.output("id -u")
        self.machine.path(SOCKET).unlink(missing_ok=True)
        self.host = self.machine.spawn(EXTENSION, "host", "--owner", owner, name="host", env=self.tunnel_clock.env)
        self.host.wait_until(self.machine.path(SOCKET).exists, "the host's socket")
        return self.host.pid

    def _start_app(self):
        self.app = self.drive(env=self.app_clock.env)
        return self.app.process.pid

    def join(self, network, device_name=None, admin=False):
        self.app.call("net.join", link=network.invite(), device=device_name or self.name)
        if admin:
            code = self.app.call("net.request_admin")["admin_code"]
            network.change("add_admin", admin=code, root=network.root_phrase)

    def connect(self, node, transport, mode):
        self.app.call("net.sync")
        self.app.activate()
        self.app.call("net.use", node=node)
        self.app.call("tunnel.transport", kind=transport)
        self.app.call("tunnel.kill_switch", mode=mode)
        self.app.call("tunnel.connect")
        self.app.tunnel(status="connected", locked=True)
        self.mode = mode

    def reconnect_if_down(self):
        if self.app.tunnel()["status"] == "disconnected":
            self.app.call("tunnel.connect")

    @property
    def provider_pid(self):
        return next(iter(namespaces.children(self.host.pid)), None)

    def provider_deaths(self):
        """What ended each provider that was not killed."""
        logs = "".join(text for title, text in self.machine.logs() if title.endswith("host"))
        return [how for how in re.findall(r"ended unexpectedly \((.*)\)", logs) if how != signal.strsignal(9)]

    def copy(self):
        return base64.b64decode(json.loads(self.network_file.read_text())["copy"])


class Rig:
    """Ann and Bob are admins and Cat a member, each behind the lock. Dan has no tunnel, and comes and goes.

    No program of the first node or of Ann's is ever killed, so that what they fail to give back adds up.
    """

    def __init__(self, lab):
        self.lab = lab
        self.network = Network.create(lab.host("owner"))
        self.street = lab.host("street")
        self.nodes = [Node(lab, name, self.network) for name in ("one", "two", "three")]
        names = "ann", "bob", "cat", "dan"
        self.laptops = side_by_side(*(partial(Laptop, lab, name, self.network) for name in names))
        self.ann, self.bob, self.cat, self.dan = self.laptops
        self.members, self.spared = self.laptops[:3], [self.nodes[0], self.ann]

        for laptop in self.members:
            laptop.join(self.network, admin=laptop is not self.cat)
        self.dan.join(self.network, "visitor-0")
        side_by_side(
            lambda: self.ann.connect("one", "udp", "always"),
            lambda: self.bob.connect("two", "tls", "always"),
            lambda: self.cat.connect("three", "udp", "whileConnected"),
        )

    @property
    def programs(self):
        return [program for machine in self.nodes + self.laptops for program in machine.programs]

    def restart_everything(self):
        for program in self.programs:
            program.kill()
        for program in self.programs:
            program.start()
