"""A TLS tunnel while strangers hold the TLS port with heads that never end, and what the crowd costs the fronts."""

from lab import wait_for
from lab.slow_heads import SlowHeads

from . import kalvoren
from .probes import DIRECTIONS, Stream, peak_megabytes
from .run import Samples, print_table

_HEADS, _SOURCES, _SECONDS = 4096, 16, 2


def measure(run):
    # Not one of the run's own, since the fronts are started again for their memory.
    contender = kalvoren.as_installed(run.lab, "TLS")
    node, crowd, samples = contender.server, run.lab.host("heads"), Samples()

    for _ in run.rounds:
        for direction in DIRECTIONS:
            samples.add(("alone", direction), Stream(contender, direction, _SECONDS).finish()[1])
            with SlowHeads(crowd, node.address, _HEADS, _SOURCES):
                samples.add(("crowd", direction), Stream(contender, direction, _SECONDS).finish()[1])
        node.stop_fronts()
        node.start_fronts()
        fronts = kalvoren.fronts_of(node)
        samples.add("idle", peak_megabytes(fronts))
        with SlowHeads(crowd, node.address, _HEADS, _SOURCES) as heads:
            samples.add("heads", peak_megabytes(fronts))
            samples.add("held", len(heads.connections))
        wait_for(lambda: contender.client.pings(contender.address), "the tunnel to come back")

    rows = [[f"TLS tunnel, {direction}", samples["alone", direction], samples["crowd", direction],
             samples["crowd", direction] / samples["alone", direction]] for direction in DIRECTIONS]
    print_table(["Beside 4,096 slow heads from 16 addresses", "Mbit/s alone", "with them", "× alone"], rows)
    print_table(["`serve`", "Peak MB", "Heads held"],
                [["idle", samples["idle"], ""], [f"{_HEADS:,} slow heads", samples["heads"], samples["held"]]])
    for direction in DIRECTIONS:
        ratio = samples["crowd", direction] / samples["alone", direction]
        run.at_least(f"TLS tunnel, {direction}, beside 4,096 slow heads: rate against alone", ratio, 0.8, "×")
    run.at_most(f"`serve` with {_HEADS:,} slow heads", samples["heads"], 150, " MB")
