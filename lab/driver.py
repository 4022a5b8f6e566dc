"""The test's end of a program that is steered by JSON lines; tests/driver is the other."""

import concurrent.futures
import itertools
import json
import threading
import types

from .network import Refused
from .node_install import wait_for_node, wait_until_serving
from .waiting import PATIENCE


class Driver:
    """`call("tunnel.connect")` carries out one operation and returns its result. As a context manager, it quits."""

    def __init__(self, process):
        self.process = process
        self._ids = itertools.count(1)
        self._replies = {}
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.popen.stdout:
            if not line.endswith(b"\n"):
                break  # It was killed in the middle of a reply.
            reply = json.loads(line)
            future = self._replies.pop(reply["id"])
            if "error" in reply:
                future.set_exception(Refused(reply["error"]))
            else:
                future.set_result(reply["result"])
        for future in list(self._replies.values()):
            future.set_exception(ChildProcessError(f"{self.process.name} has ended\n{self.process.log}"))

    def start(self, op, /, **fields):
        """Like `call`, but returns a Future at once, so that other operations can overtake this one."""
        number = next(self._ids)
        future = self._replies[number] = concurrent.futures.Future()
        self.process.popen.stdin.write(json.dumps({**fields, "id": number, "op": op}).encode() + b"\n")
        self.process.popen.stdin.flush()
        return future

    def call(self, op, /, **fields):
        return self.start(op, **fields).result(PATIENCE)

    def wait_for(self, op, /, **expected):
        """Calls `op` until its result has these entries, and returns that result."""
        seen = {}

        def matches():
            seen.update(self.call(op))
            return all(seen[key] == value for key, value in expected.items())

        try:
            self.process.wait_until(matches, f"{op} to give {expected}")
        except TimeoutError as timeout:
            raise TimeoutError(f"{timeout}; it gives {seen}") from None
        return seen

    def tunnel(self, **expected):
        """The controller's state, once it is as expected: `tunnel(status="connected")`."""
        return self.wait_for("tunnel.state", **expected)

    def activate(self):
        """Has the extension installed, unless it is there."""
        self.process.wait_until(lambda: self.tunnel()["extension"] != "unknown", "the extension's state")
        if self.tunnel()["extension"] != "active":
            self.call("tunnel.activate")
        self.tunnel(extension="active")

    def add_server(self, server, **fields):
        """Confirms the server's host key and installs it, under its name. `fields` hold the login."""
        host_key = self.call("net.host_key", host=server.address)
        self.call("net.add_server", host=server.address, host_key=host_key, name=server.name, **fields)
        self.wait_until_served(server)

    def wait_until_served(self, server):
        """Until the server has taken the selected network on."""
        wait_until_serving(server, types.SimpleNamespace(id=self.call("net.state")["id"]))
        wait_for_node(server)

    def quit(self):
        self.process.popen.stdin.close()
        assert self.process.wait() == 0

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.process.running:
            self.quit()
