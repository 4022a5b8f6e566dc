"""The real app on a virtual screen, as the admin of 1,000 devices. Times end when the pixels are there."""

import subprocess
import time

from lab import wait_for
from lab.desktop import Session
from lab.display import VirtualDisplay
from lab.waiting import PATIENCE
from lab.windows import give_network

from .large_network import DEVICES, crowded_network
from .probes import milliseconds, per_cent_of_a_core
from .run import Samples

#: Long enough for the app to finish whatever it does behind the picture.
_SETTLING = 1.5


class _Screen:
    """Watches some columns of the window's page, and works the mouse without starting a program for each move."""

    def __init__(self, session):
        self.display = VirtualDisplay(session)
        with session.spawn("Kalvoren"):
            self.people = self.display.wait_for("People")
        # That was the screen reader's last task; most people run the app without one.
        del session.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
        self._mouse = session.spawn("xdotool", "-", stdin=subprocess.PIPE, text=True, bufsize=1).popen.stdin
        self._columns = range(int(self.people[0]) + 200, int(self.people[0]) + 400, 20)

    def look(self):
        return b"".join(map(self.display.column, self._columns))

    def await_picture(self, is_wanted):
        deadline = time.monotonic() + PATIENCE
        while not is_wanted(self.look()):
            assert time.monotonic() < deadline, "the picture did not come"
            time.sleep(0.0005)

    def click(self, x, y, button=1):
        print(f"mousemove {x} {y} mousedown {button} mouseup {button}", file=self._mouse)

    def scroll(self):
        before = self.look()
        self.click(self._columns[0], self.people[1], button=5)
        self.await_picture(lambda picture: picture != before)


def measure(run):
    (network, node), samples = crowded_network(run.lab), Samples()
    session = Session(network.host)
    give_network(session, network)
    with session.drive() as app:
        app.activate()
        app.call("net.use")
        app.call("tunnel.connect")
        wait_for(lambda: network.host.seen_as() == node.address, "the tunnel")
    screen = _Screen(session)

    for _ in run.rounds:
        _take_turn(session, screen, samples)

    with session.spawn("Kalvoren") as app:
        time.sleep(_SETTLING)
        screen.display.press("ctrl+w")
        wait_for(lambda: not screen.display.has_window("Kalvoren"), "the window to close")
        for _ in run.rounds:
            samples.add("idle", per_cent_of_a_core({"app": app.pid})["app"])
    with session.drive() as app:
        for turn in run.rounds:
            samples.add("stall", _longest_stall(app, "net.set_name", name=f"desk-{turn}", device="admin"))
        # Another copy of the same admin's names a device, and the app's sync brings that.
        me = next(device for device in network.summary()["devices"] if device["me"])
        for turn in run.rounds:
            network.change("set_name", name=f"news-{turn}", target=me["key"])
            samples.add("news", _longest_stall(app, "net.sync"))

    run.at_most("the app, connected and with its window closed: its share of a core", samples["idle"], 0.5, "%")
    run.at_most("the app: from its start to a drawn window", samples["start"], 500, " ms")
    run.at_most(f"{DEVICES:,} devices: the longest wait of the main thread while a name is set", samples["stall"], 100, " ms")
    run.at_most(f"{DEVICES:,} devices: the longest wait of the main thread while a sync brings news", samples["news"], 100, " ms")
    run.at_most(f"{DEVICES:,} devices: opening the People page", samples["people"], 300, " ms")
    run.at_most(f"{DEVICES:,} devices: a step of scrolling there, at 60 a second", samples["scroll"], 16.7, " ms")


def _take_turn(session, screen, samples):
    def has_text(picture):
        return len(set(picture)) > 16

    screen.await_picture(lambda picture: not has_text(picture))
    started = time.perf_counter()
    with session.spawn("Kalvoren"):
        screen.await_picture(has_text)
        samples.add("start", (time.perf_counter() - started) * 1000)
        time.sleep(_SETTLING)
        samples.add("people", _time_until_still(screen, lambda: screen.click(*screen.people)))
        for _ in range(20):
            samples.add("scroll", milliseconds(screen.scroll))
            time.sleep(1 / 60)


def _longest_stall(app, op, **fields):
    """The longest that the app's model kept a question waiting during the operation, in milliseconds."""
    done, longest = app.start(op, **fields), 0
    while not done.done():
        longest = max(longest, milliseconds(lambda: app.call("tunnel.state")))
    done.result()
    return longest


def _time_until_still(screen, act):
    """The milliseconds from the act to the last change of the picture."""
    picture, started, changed = screen.look(), time.perf_counter(), None
    act()
    while changed is None or time.perf_counter() < changed + _SETTLING:
        assert time.perf_counter() < started + PATIENCE, "the picture did not come to rest"
        if (latest := screen.look()) != picture:
            picture, changed = latest, time.perf_counter()
        time.sleep(0.0005)
    return (changed - started) * 1000
