"""What goes wrong, and when. Each fault is a context manager, and lasts as long as its block."""

import collections
import contextlib
import dataclasses
import functools
import os
import random
import signal
import time
from collections.abc import Callable

from ..waiting import wait_for
from .rig import side_by_side

#: In seconds. Most faults are brief, and some outlast every time limit of a connection.
_MEAN_PAUSE, _MEAN_LENGTH, _LONGEST = 0.6, 3, 25
_DAY = 24 * 3600


@contextlib.contextmanager
def _killed(program, _dice):
    program.kill()
    yield
    program.start()


@contextlib.contextmanager
def _provider_killed(laptop, _dice):
    def hit():
        with contextlib.suppress(ProcessLookupError):
            if pid := laptop.provider_pid:
                os.kill(pid, signal.SIGKILL)
            return pid

    wait_for(hit, f"a provider on {laptop.name}", timeout=300)
    yield


@contextlib.contextmanager
def _packets_lost(backbone, chances, machine, dice):
    loss = f"-m statistic --mode random --probability {dice.choice(chances)} -j DROP"
    rules = [f"FORWARD {end} {machine.public_address} {loss}" for end in ("-s", "-d")]
    backbone.run("iptables-restore", "--noflush", input="*filter\n-A {}\n-A {}\nCOMMIT\n".format(*rules))
    yield
    backbone.run("iptables-restore", "--noflush", input="*filter\n-D {}\n-D {}\nCOMMIT\n".format(*rules))


@contextlib.contextmanager
def _disk_full(machine, _dice):
    release = machine.disk.hold()
    yield
    release()


@contextlib.contextmanager
def _disk_full_under_a_crowd(work, node, _dice):
    """Room comes back once the first of them has its answer, while the others are still on their way."""
    link = work.crowd_link(node)
    release = node.disk.hold()
    if link:
        work.crowd(work.rig.street, link, "join at once, disk full", release)
    release()
    yield


@contextlib.contextmanager
def _clock_wrong(laptop, dice):
    error = dice.choice([-1, 1]) * dice.choice([200, 3600, _DAY, 400 * _DAY])
    laptop.app_clock.set_error(error)
    # WireGuard takes no handshake that is dated before one that it has seen, so a tunnel whose clock was ahead would
    # be shut out by design.
    laptop.tunnel_clock.set_error(min(error, 0))
    yield
    laptop.app_clock.set_error(0)
    laptop.tunnel_clock.set_error(0)


@dataclasses.dataclass(frozen=True)
class Fault:
    kind: str
    #: Takes a random.Random.
    begin: Callable


def faults_of(rig, work=None):
    """Every fault that can befall the rig, once for each place; those that need people at work, with `work`."""
    nodes, laptops, members = ([m for m in all if m not in rig.spared] for all in (rig.nodes, rig.laptops, rig.members))
    everyone = rig.nodes + rig.laptops
    table = [
        ("agent killed", _killed, [node.programs[0] for node in nodes]),
        ("fronts killed", _killed, [node.programs[1] for node in nodes]),
        ("provider killed", _provider_killed, members),
        ("host killed", _killed, [laptop.host_program for laptop in members]),
        ("app killed", _killed, [laptop.app_program for laptop in laptops]),
        ("node cut off", functools.partial(_packets_lost, rig.lab.backbone, [1]), rig.nodes),
        ("packets lost", functools.partial(_packets_lost, rig.lab.backbone, [0.05, 0.2, 0.5]), everyone),
        ("disk full", _disk_full, everyone),
        ("clock wrong", _clock_wrong, rig.laptops),
    ]
    if work:
        table.append(("disk full under a crowd", functools.partial(_disk_full_under_a_crowd, work), rig.nodes))
    return [Fault(kind, functools.partial(begin, place)) for kind, begin, places in table for place in places]


def plan(faults, count, seed):
    """For each fault, when it begins and how long it lasts. All have their turn before any has its next."""
    dice, times, deck, now = random.Random(seed), collections.defaultdict(list), [], 0
    for _ in range(count):
        deck = deck or dice.sample(faults, len(faults))
        now += dice.expovariate(1 / _MEAN_PAUSE)
        times[deck.pop()].append((now, min(dice.expovariate(1 / _MEAN_LENGTH), _LONGEST), random.Random(dice.random())))
    return times


def inflict(rig, count, seed, work=None):
    """Returns how many there were of each kind, once the last has ended."""
    start, times = time.monotonic(), plan(faults_of(rig, work), count, seed)

    def repeat(fault):
        for begins, lasts, dice in times[fault]:
            time.sleep(max(start + begins - time.monotonic(), 0))
            with fault.begin(dice):
                time.sleep(lasts)

    side_by_side(*(functools.partial(repeat, fault) for fault in times))
    return collections.Counter(fault.kind for fault in times for _ in times[fault])
