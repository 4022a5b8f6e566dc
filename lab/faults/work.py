"""What people do with the network meanwhile, and what they were told of it."""

import collections
import contextlib
import hashlib
import itertools
import random
import threading
import traceback

from ..leaks import in_the_clear, provoke
from ..network import Network, Refused, changes_in

_DOWNLOAD_SIZE = 300_000
#: Joins that one link lets in at once.
_CROWD = 4
#: A sync may run into several of its time limits, one after the other.
_ANSWER_PATIENCE = 180


class Ledger:
    """What was acknowledged."""

    def __init__(self):
        #: Whatever a copy held at the time.
        self.changes = set()
        self.names = set()
        #: Devices by their names, each with its Network, or None where an app holds its keys.
        self.joined = {}
        self.revoked = set()
        #: Somebody has set out to revoke them, whatever came of it.
        self.doomed = set()


class Work:
    """Goes on, in threads, for as long as its `with` block."""

    def __init__(self, rig, seed):
        self.rig, self.ledger = rig, Ledger()
        #: By the kind of action.
        self.tried, self.done = collections.Counter(), collections.Counter()
        #: What no fault excuses: a damaged download, an app that hangs.
        self.mishaps = []
        #: The sentences of refusals, by the kind of action.
        self.refusals = collections.Counter()
        #: The device that Dan's app holds now.
        self._dans_device = "visitor-0"
        #: The owner, on another copy, uploading beside a crowd of joins.
        self._uploader = rig.network.on(rig.street)
        self._seed, self._numbers, self._links = seed, itertools.count(1), collections.deque(maxlen=4)
        self._stopped = threading.Event()
        self._captures = {laptop: rig.lab.own(laptop.machine.capture()) for laptop in rig.members}
        self._leaks = set()

    def __enter__(self):
        rig = self.rig
        member = [self._name, self._name, self._switch_exit, self._switch_transport, self._reconnect]
        admin = [*member, *[self._invite] * 4, self._revoke, self._revoke]
        people = [(rig.ann, admin), (rig.bob, admin), (rig.cat, member), (rig.dan, [self._join_by_app])]
        people += [(rig.street, [self._join, self._join_at_once]), *((laptop, [self._download]) for laptop in rig.members)]
        self._threads = [
            threading.Thread(target=self._repeat, args=[random.Random(f"{self._seed} {number}"), *person], daemon=True)
            for number, person in enumerate(people)
        ]
        for thread in self._threads:
            thread.start()
        return self

    def __exit__(self, *_):
        self._stopped.set()
        for thread in self._threads:
            thread.join()

    def leaks(self):
        """What has left a locked laptop in the clear, from the start until now."""
        for laptop in self._captures:
            self._note_leaks(laptop)
        return sorted(self._leaks)

    def _note_leaks(self, laptop):
        kinds = in_the_clear(self._captures[laptop].take(), *self.rig.nodes)
        self._leaks.update(f"{laptop.name} sent {kind} in the clear" for kind in kinds)

    def _repeat(self, dice, who, actions):
        while not self._stopped.wait(dice.uniform(0, 1.5)):
            action = dice.choice(actions)
            try:
                # An app may refuse, or be killed before it answers.
                with contextlib.suppress(ChildProcessError, BrokenPipeError):
                    action(who, dice)
            except Refused as refusal:
                self.refusals[f"{action.__name__.strip('_')}: {refusal}"[:160]] += 1
            except Exception:
                self.mishaps.append(f"{who.name}: {traceback.format_exc()}")

    @contextlib.contextmanager
    def _counted(self, kind):
        self.tried[kind] += 1
        yield
        self.done[kind] += 1

    def _ask(self, laptop, op, **fields):
        if laptop.mode:
            laptop.reconnect_if_down()
        with self._counted(op):
            return laptop.app.start(op, **fields).result(_ANSWER_PATIENCE)

    def _edit(self, laptop, op, **fields):
        state = self._ask(laptop, op, **fields)
        self.ledger.changes.update(changes_in(laptop.copy()))
        return state

    def _name(self, laptop, _dice):
        name = f"name-{next(self._numbers)}"
        self._edit(laptop, "net.set_name", name=name, device=laptop.name)
        self.ledger.names.add(name)

    def _invite(self, laptop, dice):
        self._links.append(self._edit(laptop, "net.invite", node=dice.choice(self.rig.nodes).name)["link"])

    def _revoke(self, laptop, dice):
        if visitors := [name for name in laptop.app.call("net.state")["devices"] if name.startswith("visitor")]:
            name = dice.choice(visitors)
            self.ledger.doomed.add(name)
            self._edit(laptop, "net.revoke", device=name)
            self.ledger.revoked.add(name)

    def _switch_exit(self, laptop, dice):
        self._ask(laptop, "net.use", node=dice.choice(self.rig.nodes).name)

    def _switch_transport(self, laptop, dice):
        self._ask(laptop, "tunnel.transport", kind=dice.choice(["udp", "tls"]))

    def _reconnect(self, laptop, _dice):
        self._ask(laptop, "net.sync" if laptop in self.rig.spared else "tunnel.reconnect")

    def _with_invite(self, join, kind):
        """An invite is tried again until it is spent, or newer ones have crowded it out."""
        with contextlib.suppress(IndexError):
            link, name = self._links.pop(), f"visitor-{next(self._numbers)}"
            try:
                self.ledger.joined[name] = join(link, name)
            except Refused as refusal:
                self.refusals[f"{kind}: {refusal}"[:160]] += 1
                if "expired" not in str(refusal) and "used" not in str(refusal).split():
                    self._links.appendleft(link)

    def _join(self, host, _dice):
        def join(link, name):
            with self._counted("join"):
                visitor = Network.join(host, link, name)
            self.ledger.changes.update(changes_in(visitor.log))
            return visitor

        self._with_invite(join, "join")

    def _join_by_app(self, laptop, _dice):
        """Dan's app holds the network from the start, and refuses to join it again until its device is revoked."""
        if self._dans_device not in self.ledger.revoked:
            return

        def join(link, name):
            laptop.app.call("net.show_add")
            self._edit(laptop, "net.join", link=link, device=name)
            self._dans_device = name

        self._with_invite(join, "join by app")

    def _join_at_once(self, host, dice):
        """A crowd through one link, beside an upload: the same as a node whose disk is full sees."""
        if link := self.crowd_link(dice.choice(self.rig.nodes)):
            self.crowd(host, link, "join at once", lambda: None)

    def crowd_link(self, node):
        """A link for a crowd, to that node; None where it cannot be made."""
        with contextlib.suppress(Refused):
            return self._uploader.invite(node=node.name, uses=_CROWD)

    def crowd(self, host, link, kind, first_answered):
        """Joins through the link and an upload, all at once. `first_answered` is called once for the first
        answer, whatever it was."""
        answered = threading.Lock()

        def answer():
            if answered.acquire(blocking=False):
                first_answered()

        def join():
            name = f"visitor-{next(self._numbers)}"
            try:
                with self._counted(kind):
                    visitor = Network.join(host, link, name)
                self.ledger.changes.update(changes_in(visitor.log))
                self.ledger.joined[name] = visitor
            except Refused as refusal:
                self.refusals[f"{kind}: {refusal}"[:160]] += 1
            finally:
                answer()

        def upload():
            name = f"name-{next(self._numbers)}"
            try:
                self._uploader.call("set_name", name=name, target=self._uploader.device["key"], ports=[])
                with self._counted(f"upload beside a {kind}"):
                    self._uploader.sync()
                self.ledger.changes.update(changes_in(self._uploader.log))
                self.ledger.names.add(name)
            except Refused as refusal:
                self.refusals[f"upload beside a {kind}: {refusal}"[:160]] += 1
            finally:
                answer()

        threads = [threading.Thread(target=join) for _ in range(_CROWD)] + [threading.Thread(target=upload)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    def _download(self, laptop, _dice):
        site = self.rig.lab.site
        provoke(laptop.machine, *self.rig.nodes)
        self._note_leaks(laptop)
        with self._counted("download"):
            got = laptop.machine.run(f"curl -fsS -m 5 {site.url}bytes/{_DOWNLOAD_SIZE}", input=b"", check=False)
            if got.returncode != 0:
                raise Refused(got.stderr)
            assert hashlib.sha256(got.stdout).hexdigest() == site.sha256_of_bytes(_DOWNLOAD_SIZE)
