"""A device that is nothing but the engine on a TUN interface, for tests of the engine and of what it talks to."""

import re
import subprocess
from typing import NamedTuple

from .waiting import PATIENCE

_TABLE = 77


class Stats(NamedTuple):
    handshake_ms: int
    rx: int
    tx: int


class BareTunnel:
    """Runs a tunnel configuration text on a host, one at a time. A context manager.

    `routes` enter the tunnel, less the node's own address. The transport is "udp" or "tls".
    """

    interface = "bare0"

    def __init__(self, host, config, transport="udp", routes=("0.0.0.0/0",)):
        self.host = host
        values = {key.lower(): value for key, value in re.findall(r"^(\w+) *= *(.*)$", config, re.MULTILINE)}
        self.address = values["address"].split("/")[0]

        host.write("/run/bare-tunnel.conf", config, mode=0o600)
        pipes = {"stdin": subprocess.PIPE, "stdout": subprocess.PIPE, "text": True, "bufsize": 1}
        self.process = host.spawn("bare-tunnel", "/run/bare-tunnel.conf", transport, **pipes)
        self.stats()

        node = values["tlsendpoint" if transport == "tls" else "endpoint"].rpartition(":")[0]
        commands = [
            f"address add {self.address}/32 dev {self.interface}",
            f"link set {self.interface} mtu 1380 up",
            *(f"route replace throw {address} table {_TABLE}" for address in self._ipv4_addresses(node)),
            *(f"route replace {route} dev {self.interface} table {_TABLE}" for route in routes),
            f"rule add lookup {_TABLE}",
        ]
        host.run("ip", "-batch", "-", input="\n".join(commands))

    def _ipv4_addresses(self, node):
        found = self.host.run("getent", "ahostsv4", node, check=False).stdout
        return {line.split()[0] for line in found.splitlines()}

    def _command(self, line):
        self.process.popen.stdin.write(line + "\n")
        answer = self.process.popen.stdout.readline()
        assert answer, f"the tunnel has ended: {self.process.log}"
        return Stats(*map(int, answer.split()))

    def stats(self):
        return self._command("stats")

    def wait_for_handshake(self, timeout=PATIENCE):
        self.process.wait_until(lambda: self.stats().handshake_ms >= 0, "a handshake", timeout)
        return self

    def set_names(self, table):
        self._command(f"names {table}")

    def set_bypass(self, domains):
        """What it learns appears in the process's log, as "learned ADDRESSES"."""
        self._command(f"bypass {domains}")

    def skip(self, seconds):
        """Moves the engine's clock on, as a sleep of that length would."""
        self._command(f"skip {seconds}")

    def stop(self):
        if self.process.running:
            self.process.stop()
            self.host.run(f"ip rule del lookup {_TABLE} && ip route flush table {_TABLE}", check=False)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()
