"""Headless Chromium on a host, driven through its debugging pipe."""

import itertools
import json
import subprocess

_FLAGS = (
    "--headless --no-sandbox --disable-gpu --disable-dev-shm-usage --no-first-run --disable-background-networking"
    " --disable-component-update --remote-debugging-pipe"
)


class Browser:
    """One page, in a time zone and with languages of the test's choice. A context manager."""

    def __init__(self, host, time_zone, languages):
        command = f"exec chromium {_FLAGS} --accept-lang={languages} --user-data-dir=$(mktemp -dp /run) 3<&0 4>&1 1>&2"
        pipes = {"stdin": subprocess.PIPE, "stdout": subprocess.PIPE}
        self._process = host.spawn(command, name="chromium", env={"TZ": time_zone}, **pipes)
        self._ids = itertools.count(1)
        self._session = {}
        #: What the page's scripts have thrown and not caught.
        self.script_errors = []

        target = self.call("Target.createTarget", url="about:blank")
        self._session = self.call("Target.attachToTarget", flatten=True, **target)
        self.call("Runtime.enable")

    def call(self, method, **params):
        request = {"id": next(self._ids), "method": method, "params": params, **self._session}
        self._process.popen.stdin.write(json.dumps(request).encode() + b"\0")
        self._process.popen.stdin.flush()
        while (message := self._next_message()).get("id") != request["id"]:
            if message.get("method") == "Runtime.exceptionThrown":
                self.script_errors.append(message["params"])
        assert "result" in message, message
        return message["result"]

    def _next_message(self):
        text = bytearray()
        while (byte := self._process.popen.stdout.read(1)) != b"\0":
            assert byte, f"the browser has ended: {self._process.log}"
            text += byte
        return json.loads(text)

    def open(self, url):
        self.call("Page.navigate", url=url)

    def evaluate(self, script):
        return self.call("Runtime.evaluate", expression=script, returnByValue=True)["result"].get("value")

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self._process.stop()
