"""A machine that runs the real tunnel extension, with the test in the app's place."""

import collections
import json
import os
import signal
import socket
import struct
from pathlib import Path

from . import namespaces
from .waiting import PATIENCE, wait_for

EXTENSION = "com.kalvoren.network.tunnel"
SOCKET = "/run/kalvoren-tunnel/host.sock"
INTERFACE = "kalvoren0"
TRANSPORTS = {"udp": 0, "tls": 1}

State = collections.namedtuple("State", "status connected_date error locked")

_STATUSES = ["invalid", "disconnected", "connecting", "connected", "reasserting", "disconnecting"]
_LOAD, _SAVE, _START, _STOP, _MESSAGE, _SUSPEND, _OPEN_ECHO = range(7)
_WELCOME, _NOT_APPROVED, _STATE, _REPLY = range(4)


class HostRefused(Exception):
    """A request's failure; the text is its sentence."""


def _counted(data):
    data = data.encode() if isinstance(data, str) else data
    return struct.pack("<I", len(data)) + data


class _Reader:
    def __init__(self, data):
        self._data = data

    def take(self, size):
        taken, self._data = self._data[:size], self._data[size:]
        return taken

    def number(self, size=1):
        return int.from_bytes(self.take(size), "little")

    def counted(self):
        return self.take(self.number(4))

    def optional_text(self):
        return self.counted().decode() if self.number() else None

    def state(self):
        status, date = _STATUSES[self.number()], self.number(8) if self.number() else None
        return State(status, date, self.optional_text(), bool(self.number()))


class HostClient:
    """The app's end of the host's socket."""

    def __init__(self, machine):
        self._socket = socket.socket(socket.AF_UNIX)
        self._socket.settimeout(PATIENCE)
        #: Every State that the host has told so far.
        self.states = []
        self._descriptors = []
        try:
            self._socket.connect(str(machine.path(SOCKET)))
            self._hear()
        except BaseException:
            self.close()
            raise

    def close(self):
        self._socket.close()

    def request(self, kind, body=b""):
        self._socket.sendall(_counted(struct.pack("<IB", 0, kind) + body))
        while (answer := self._hear()) is None:
            pass
        return answer

    def echo_socket(self, peer):
        self.request(_OPEN_ECHO, socket.inet_aton(peer)[::-1])
        return socket.socket(fileno=self._descriptors.pop())

    def _read(self, size):
        data = b""
        while len(data) < size:
            piece, descriptors, _flags, _sender = socket.recv_fds(self._socket, size - len(data), 1)
            self._descriptors += descriptors
            if not piece:
                raise ConnectionResetError("the host has gone")
            data += piece
        return data

    def _hear(self):
        """Takes one message, and gives its answer if it is a reply."""
        message = _Reader(self._read(int.from_bytes(self._read(4), "little")))
        kind = message.number()
        if kind == _NOT_APPROVED:
            raise HostRefused("not approved")
        if kind == _REPLY:
            message.take(4)
            if error := message.optional_text():
                raise HostRefused(error)
            return message.counted()
        if kind == _WELCOME:
            message.counted()
        self.states.append(message.state())
        return None


class Device:
    """Starts the extension's host on `machine`. As a context manager, it ends the host and so the tunnel."""

    def __init__(self, machine, *host_options):
        self.machine = machine
        self._host_options = host_options
        self.start_host()

    def start_host(self):
        """Again, after a test has ended `host`, which is a Process."""
        self.host = self.machine.spawn(EXTENSION, "host", *self._host_options, name="extension")
        self.client = self.host.wait_until(self._try_client, "the host's socket")

    def _try_client(self):
        try:
            return HostClient(self.machine)
        except (FileNotFoundError, ConnectionRefusedError):
            return None

    def kill_host(self):
        self.client.close()
        self.host.kill()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.client.close()
        self.host.stop()

    def save(self, config, transport="udp", bypass=(), names="", lock=False, on_demand=False):
        rules = struct.pack("<II", TRANSPORTS[transport], len(bypass)) + b"".join(map(_counted, bypass))
        self.client.request(_SAVE, _counted(config) + rules + _counted(names) + bytes([lock, lock, on_demand]))

    def start(self):
        self.client.request(_START)

    def connect(self, config, transport="udp", **profile):
        """Saves the profile, starts the tunnel and waits for its first handshake."""
        self.save(config, transport, **profile)
        self.start()
        self.wait_for_handshake()

    def disconnect(self):
        self.client.request(_STOP)
        self.wait_for_status("disconnected")

    @property
    def state(self):
        self.client.request(_LOAD)  # Whatever the host has told comes before its answer.
        return self.client.states[-1]

    def wait_for_status(self, status):
        return wait_for(lambda: (state := self.state).status == status and state, f"the tunnel to be {status}")

    def send(self, message):
        """A provider message, as a text or as what becomes JSON, and its reply."""
        text = message if isinstance(message, str) else json.dumps(message)
        return json.loads(_Reader(self.client.request(_MESSAGE, _counted(text))).counted())

    def command(self, cmd, **members):
        reply = self.send({"cmd": cmd, **members})
        if not reply["ok"]:
            raise HostRefused(reply["error"])

    def switch(self, transport):
        self.command("transport", value=TRANSPORTS[transport])
        self.wait_for_handshake()

    def wait_for_handshake(self):
        def shaken():
            if error := self.state.error:
                raise HostRefused(error)
            return self.send("stats").get("handshake_ms", -1) >= 0

        wait_for(shaken, f"a handshake of {self.machine.name}")

    @property
    def provider_pid(self):
        """As the test sees it."""
        [pid] = namespaces.children(self.host.pid)
        return pid

    def signal_provider(self, number=signal.SIGKILL):
        os.kill(self.provider_pid, number)

    def provider_status(self):
        """The fields of its /proc status file."""
        lines = Path(f"/proc/{self.provider_pid}/status").read_text().splitlines()
        return {name: value.split() for name, _, value in (line.partition(":") for line in lines)}
