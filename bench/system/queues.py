"""What a stream that takes all it can leaves for others: on a fast link, and on a slow one."""

import contextlib
import time

from .contenders import CABLE
from .probes import DIRECTIONS, Pings, Stream, peak_megabytes
from .run import BASELINE, Samples, print_table

_OURS = ["our part, UDP", "our part, TLS"]
_SLOW_MBITS = 50
#: It heeds no loss and no delay, so it fills every queue that it finds.
_FLOOD = ("--udp", "--bitrate", f"{3 * _SLOW_MBITS}M", "--length", 1300)


def measure(run):
    names, samples = [BASELINE, *_OURS], Samples()
    for contender in run.turns(names):
        samples.add((contender.name, "share"), _share_of_a_second_download(contender))
        with _slow_link(contender):
            for direction in DIRECTIONS:
                rate, round_trip = _flood(contender, direction)
                samples.add((contender.name, "rate", direction), rate)
                samples.add((contender.name, "ping", direction), round_trip)

    def row(name):
        slow = (tuple(samples[name, figure, direction] for direction in DIRECTIONS) for figure in ("rate", "ping"))
        return [name, samples[name, "share"], *slow, peak_megabytes(run.contender(name).processes["client"])]

    flood = f"A flood on a link of {_SLOW_MBITS}, Mbit/s"
    print_table(["Up / down", "A second download, %", flood, "Ping beside it, ms", "Peak MB, client"], map(row, names))
    # These two numbers are our own reading of "not starved" and "bounded".
    for name in _OURS:
        run.at_least(f"{name}: a second download's share", samples[name, "share"], 20, "%")
        slowest = max(samples[name, "ping", direction] for direction in DIRECTIONS)
        run.at_most(f"{name}: a ping beside a flood on a slow link", slowest, 500, " ms")


def _share_of_a_second_download(contender):
    """In per cent of what the two carry while both run."""
    first = Stream(contender, "down", 1, "--omit", 1)
    time.sleep(0.9)
    second = Stream(contender, "down", 1, port=5202)
    (_, first_rate), (_, second_rate) = first.finish(), second.finish()
    return 100 * second_rate / (first_rate + second_rate)


def _flood(contender, direction):
    stream = Stream(contender, direction, 2, *_FLOOD)
    time.sleep(1)
    pings = Pings(contender)
    time.sleep(1)
    round_trip = pings.finish()
    return stream.finish()[1], round_trip


@contextlib.contextmanager
def _slow_link(contender):
    """The link itself queues for 10 ms, so any longer wait is the contender's."""
    ends = [(contender.client, "eth0"), (contender.server, CABLE)]
    for host, interface in ends:
        host.run(f"tc qdisc add dev {interface} root tbf rate {_SLOW_MBITS}mbit burst 32k latency 10ms")
    yield
    for host, interface in ends:
        host.run(f"tc qdisc delete dev {interface} root")
