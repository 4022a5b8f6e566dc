"""One TCP stream each way through every contender: its rate, its cost, and the round trip with and without it."""

import re
import subprocess
import time

from .contenders import MTU
from .probes import DIRECTIONS, Pings, Stream, cpu_used, peak_megabytes
from .run import BASELINE, EVERYONE, OURS, Samples, print_table

_SECONDS = 2
_TIMES_THE_BASELINE = {"our part, UDP": 7, "our part, TLS": 10, "as installed, UDP": 1, "as installed, TLS": 1}
_SHOWN = ("client", "fronts", "server")


def measure(run):
    samples = Samples()
    for contender in run.turns(EVERYONE):
        if contender.name == EVERYONE[0]:
            samples.add("cipher", _cipher_rate())
        _take_turn(contender, samples)

    heads = ["Up / down", "Mbit/s", "× wireguard-go", "Ping idle, ms", "Ping loaded, ms"]
    heads += [f"CPU s/GB, {process}" for process in _SHOWN] + ["Peak MB, in that order"]
    cipher = ["one core's ChaCha20-Poly1305", samples["cipher"]] + [""] * (len(heads) - 2)
    print_table(heads, [cipher, *(_row(run.contender(name), samples) for name in EVERYONE)])
    _judge(run, samples)


def _take_turn(contender, samples):
    pings = Pings(contender)
    time.sleep(0.5)
    samples.add((contender.name, "idle"), pings.finish())

    for direction in DIRECTIONS:
        with cpu_used(contender.processes) as used:
            stream, pings = Stream(contender, direction, _SECONDS), Pings(contender)
            gigabytes, rate = stream.finish()
        samples.add((contender.name, "loaded", direction), pings.finish())
        samples.add((contender.name, "rate", direction), rate)
        for process, seconds in used.items():
            samples.add((contender.name, process, direction), seconds / gigabytes)


def _cipher_rate():
    """In Mbit/s, over whole packets."""
    command = f"openssl speed -mr -seconds 1 -bytes {MTU} -aead -evp chacha20-poly1305".split()
    report = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return float(re.search(r"^\+F:.*:([\d.]+)$", report, re.MULTILINE)[1]) * 8 / 1e6


def _ratio(samples, name, *figure):
    return samples[name, *figure] / samples[BASELINE, *figure]


def _row(contender, samples):
    name, processes = contender.name, contender.processes

    def both_ways(figure):
        return tuple(samples[name, figure, direction] for direction in DIRECTIONS)

    return [
        name,
        both_ways("rate"),
        tuple(_ratio(samples, name, "rate", direction) for direction in DIRECTIONS),
        samples[name, "idle"],
        both_ways("loaded"),
        *(both_ways(process) if process in processes else "" for process in _SHOWN),
        tuple(peak_megabytes(processes[process]) for process in _SHOWN if process in processes),
    ]


def _judge(run, samples):
    for name, target in _TIMES_THE_BASELINE.items():
        for direction in DIRECTIONS:
            figure = f"{name}, {direction}: rate against wireguard-go"
            run.at_least(figure, _ratio(samples, name, "rate", direction), target, "×")
    for direction in DIRECTIONS:
        figure = f"our part, UDP, {direction}: the extension's CPU per GB against wireguard-go's"
        run.at_most(figure, _ratio(samples, "our part, UDP", "client", direction), 0.15, "×")
    for name in ("as installed, UDP", "as installed, TLS", "our part, UDP", "our part, TLS"):
        run.at_most(f"{name}: idle round trip against wireguard-go", _ratio(samples, name, "idle"), 1, "×")
    peak = max(peak_megabytes(run.contender(name).processes["client"]) for name in OURS)
    run.at_most("the provider's peak memory under load", peak, 30, " MB")
