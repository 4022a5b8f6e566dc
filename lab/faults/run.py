"""A run from its start to its verdict."""

import contextlib
import time

from ..network import Network, Refused
from ..waiting import wait_for
from . import checks
from .faults import inflict
from .rig import Rig, side_by_side
from .usage import usage_of
from .work import Work

#: Longer than any timer on which recovery may rest, of which the end of an idle UDP session is the longest.
_RECOVERY_TIME = 400


class Run:
    """The seed fixes the faults and what each person tries next, though not how the two fall together."""

    def __init__(self, lab, seed, patient=False, say=print):
        self.seed, self.patient, self._say = seed, patient, say
        self.findings = []
        self.rig = Rig(lab)
        self.work = Work(self.rig, seed)
        self._last_invite = self.rig.network.invite()
        self._settle(checks.tunnels_carry_traffic)
        self.usage_before = usage_of(self.rig)

    def suffer(self, count):
        start = time.monotonic()
        with self.work:
            faults = inflict(self.rig, count, self.seed, self.work)
        self._say(f"{count} faults in {time.monotonic() - start:.0f} s: {_listed(faults.items())}")
        shares = ((kind, f"{self.work.done[kind]} of {tried}") for kind, tried in self.work.tried.items())
        self._say(f"Succeeded meanwhile: {_listed(shares)}; {len(self.work.ledger.changes)} changes")
        kinds = {sentence.partition(": ")[0] for sentence in self.work.refusals}
        for kind in sorted(kinds):
            common = [(s, n) for s, n in self.work.refusals.most_common() if s.partition(": ")[0] == kind][:3]
            self._say(f"  {kind} was refused: " + "; ".join(f"{count}× {s.partition(': ')[2]}" for s, count in common))

    def recover(self):
        """Returns the findings."""
        rig = self.rig
        # A join is news to one node alone, so the others are brought level by gossip before any app helps.
        self.work.ledger.joined["last"] = last = Network.join(rig.street, self._last_invite, "last")
        self._settle(checks.nodes_agree)
        rig.network.sync()
        rig.network.revoke(last)
        self.work.ledger.doomed.add("last")
        self.work.ledger.revoked.add("last")

        self._reconnect(rig.members)
        for _ in range(2):  # The first to sync lacks what the others bring.
            side_by_side(*(lambda laptop=laptop: _sync(laptop) for laptop in rig.members))
        self._settle(checks.resources_are_back)
        for name, usage in usage_of(rig).items():
            self._say(f"  {name}: from {self.usage_before[name]} to {usage}")
        self._settle(checks.peers_are_the_devices, checks.revoked_devices_are_shut_out)

        # From here on, all that anybody knows comes from a file.
        rig.restart_everything()
        self._settle(checks.files_load, checks.copies_agree, checks.nothing_acknowledged_is_lost)
        self._reconnect([laptop for laptop in rig.members if laptop.mode != "always"])
        self.findings += [*checks.nothing_left_in_the_clear(self), *checks.nothing_crashed_or_hung(self)]
        return self.findings

    def _reconnect(self, laptops):
        for laptop in laptops:
            laptop.app.wait_for("tunnel.state", extension="active")
            laptop.app.process.wait_until(lambda: laptop.app.tunnel()["status"] != "invalid", "the profile")
            laptop.reconnect_if_down()
        self._settle(checks.tunnels_carry_traffic)

    def _settle(self, *wanted):
        for check in wanted:
            start = time.monotonic()
            while (found := list(check(self))) and time.monotonic() < start + _RECOVERY_TIME:
                time.sleep(1)
            self.findings += found
            self._say(f"{check.__name__.replace('_', ' ')}: {found or 'yes'}, after {time.monotonic() - start:.0f} s")


def _sync(laptop):
    def synced():
        with contextlib.suppress(Refused):
            return laptop.app.call("net.sync")

    wait_for(synced, f"{laptop.name} to sync", _RECOVERY_TIME)


def _listed(pairs):
    return ", ".join(f"{kind} {count}" for kind, count in sorted(pairs))
