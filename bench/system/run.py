"""One run of the benchmark: its lab, its contenders and what it has found."""

import collections
import functools
import statistics

from . import contenders, kalvoren

BASELINE = "wireguard-go"
OURS = [f"{way}, {transport}" for way in ("as installed", "our part") for transport in ("UDP", "TLS")]

_MAKERS = {
    "bare veth": contenders.bare_veth,
    BASELINE: contenders.wireguard_go,
    "Nebula": contenders.nebula,
    "OpenVPN, UDP": functools.partial(contenders.openvpn, protocol="UDP"),
    "OpenVPN, TCP": functools.partial(contenders.openvpn, protocol="TCP"),
    "as installed, UDP": functools.partial(kalvoren.as_installed, transport="UDP"),
    "as installed, TLS": functools.partial(kalvoren.as_installed, transport="TLS"),
    "our part, UDP": functools.partial(kalvoren.our_part, transport="UDP"),
    "our part, TLS": functools.partial(kalvoren.our_part, transport="TLS"),
}
EVERYONE = list(_MAKERS)


class Samples:
    """Numbers gathered under keys: `add(key, number)`, and `samples[key]` for their median."""

    def __init__(self):
        self._numbers = collections.defaultdict(list)

    def add(self, key, number):
        self._numbers[key].append(number)

    def __getitem__(self, key):
        return statistics.median(self._numbers[key])


class Run:
    def __init__(self, lab, rounds):
        self.lab = lab
        self.rounds = range(rounds)
        self._contenders = {}
        self._targets = []

    def contender(self, name):
        """Set up at its first use, and kept for the later sections."""
        if name not in self._contenders:
            self._contenders[name] = _MAKERS[name](self.lab)
        return self._contenders[name]

    def turns(self, names):
        """Each of them once in every round, so that a change in the machine's speed falls on all alike."""
        taking_part = [self.contender(name) for name in names]
        return [contender for _ in self.rounds for contender in taking_part]

    def at_least(self, figure, measured, target, unit):
        self._judge(figure, measured, unit, f"≥ {target}", measured >= target)

    def at_most(self, figure, measured, target, unit):
        self._judge(figure, measured, unit, f"≤ {target}", measured <= target)

    def _judge(self, figure, measured, unit, target, is_met):
        self._targets.append([figure, _text(measured) + unit, target + unit, "met" if is_met else "**missed**"])

    def print_targets(self):
        print_table(["Figure", "Measured", "Target", ""], self._targets)


def _text(cell):
    """A number has three digits, or all that stand before the point. A tuple is shown as "a / b"."""
    if isinstance(cell, tuple):
        return " / ".join(map(_text, cell))
    if isinstance(cell, str):
        return cell
    return f"{cell:,.{0 if cell >= 100 else 1 if cell >= 10 else 2}f}"


def print_table(heads, rows):
    """As Markdown that also reads well as it is."""
    lines = [heads, *([_text(cell) for cell in row] for row in rows)]
    widths = [max(map(len, column)) for column in zip(*lines)]
    lines.insert(1, ["-" * width for width in widths])
    for line in lines:
        print("|", " | ".join(map(str.ljust, line, widths)), "|")
    print(flush=True)
