"""What a process uses, and what a path carries."""

import contextlib
import ctypes
import json
import re
import signal
import statistics
import subprocess
import time
from pathlib import Path

DIRECTIONS = ("up", "down")


def cpu_seconds(pid):
    """Of all its threads, in the kernel too."""
    clock = ctypes.c_int()
    if ctypes.CDLL(None).clock_getcpuclockid(pid, ctypes.byref(clock)) != 0:
        raise ProcessLookupError(pid)
    return time.clock_gettime(clock.value)


@contextlib.contextmanager
def cpu_used(processes):
    """Gives a dict that, after the block, holds the seconds that each of these named processes used in it."""
    before, used = {name: cpu_seconds(pid) for name, pid in processes.items()}, {}
    yield used
    used.update({name: cpu_seconds(pid) - before[name] for name, pid in processes.items()})


def per_cent_of_a_core(processes, seconds=3):
    with cpu_used(processes) as used:
        time.sleep(seconds)
    return {name: 100 * cpu / seconds for name, cpu in used.items()}


def milliseconds(work):
    start = time.perf_counter()
    work()
    return (time.perf_counter() - start) * 1000


def peak_megabytes(pid):
    """The most that has ever been resident."""
    return int(re.search(r"VmHWM:\s*(\d+)", Path(f"/proc/{pid}/status").read_text())[1]) * 1024 / 1e6


def find_process(host, *pgrep_arguments):
    """The one process of a host that matches, by its id outside the host."""
    command = ["pgrep", "--ns", str(host.pid), "--nslist", "net", *pgrep_arguments]
    [pid] = subprocess.run(command, check=True, capture_output=True).stdout.split()
    return int(pid)


class Stream:
    """One TCP stream through a contender, from the moment that it is made. `options` are iperf3's."""

    def __init__(self, contender, direction, seconds, *options, port=5201):
        # A server for each stream: one that serves the next turns it away while the last one's bytes still drain.
        self._server = contender.server.spawn("iperf3", "-s", "--one-off", "--port", port, stdout=subprocess.DEVNULL)
        contender.server.wait_for_port(port)
        options += ("--json", "--port", port, "--time", seconds, *(["--reverse"] if direction == "down" else []))
        self._client = contender.client.popen("iperf3", "-c", contender.address, *options, stdout=subprocess.PIPE)

    def finish(self):
        """Gives the gigabytes that arrived, and their rate in Mbit/s."""
        report = json.loads(self._client.communicate()[0])
        if "error" in report:
            raise ConnectionError(report["error"])
        self._server.wait()
        received = report["end"]["sum_received"]
        return received["bytes"] / 1e9, received["bits_per_second"] / 1e6


class Pings:
    """Fifty a second through a contender, from the moment that it is made."""

    def __init__(self, contender):
        self._ping = contender.client.popen("ping", "-n", "-i0.02", contender.address, stdout=subprocess.PIPE)

    def finish(self):
        """Gives the median round trip in ms."""
        self._ping.send_signal(signal.SIGINT)
        return statistics.median(map(float, re.findall(rb"time=([\d.]+)", self._ping.communicate()[0])))
