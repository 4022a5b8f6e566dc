"""A screen for a desktop session: a virtual one that a test works from outside, or this machine's own."""

import functools
import mmap
import os
import subprocess

from .host import FILES
from .waiting import wait_for

_WIDTH, _HEIGHT = 1280, 800


class VirtualDisplay:
    """An X server without a window manager or a tray. Things are found as a screen reader finds them."""

    def __init__(self, session):
        self.session = session
        # Only the abstract socket, which belongs to this machine's network namespace: /tmp is shared.
        options = ["-nolock", "-nolisten", "unix", "-noreset", "-ac", "-screen", "0", f"{_WIDTH}x{_HEIGHT}x24"]
        server = session.machine.spawn("Xvfb", ":87", *options, "-fbdir", "/run")
        session.env |= {"DISPLAY": ":87", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        server.wait_until(lambda: self._xdotool("getmouselocation", check=False), "the X server")
        session.run("dbus-update-activation-environment", "DISPLAY")  # For the keyring's prompt.
        session.machine.write("/usr/local/bin/locate", (FILES / "locate").read_text(), 0o755)
        # Asking once starts the accessibility bus, which a program looks for only as it starts.
        self.locate("")

    def _xdotool(self, *words, **options):
        return self.session.output("xdotool", *words, **options)

    def has_window(self, title):
        return bool(self._xdotool("search", "--onlyvisible", "--name", f"^{title}$", check=False))

    @functools.cached_property
    def _frame(self):
        with self.session.machine.path("/run/Xvfb_screen0").open("rb") as file:
            return mmap.mmap(file.fileno(), 0, prot=mmap.PROT_READ)

    def column(self, x):
        """The blue of each pixel in one column of the screen, cheaply enough to be watched."""
        return self._frame[4 * (x - _WIDTH * _HEIGHT) :: 4 * _WIDTH]

    def start_shell(self):
        """Adds a tray, and a preference for dark windows. Returns the Process of lab/files/desktop-shell."""
        self.session.machine.write("/usr/local/bin/desktop-shell", (FILES / "desktop-shell").read_text(), 0o755)
        shell = self.session.spawn("desktop-shell")
        self.session.wait_for_service("org.kde.StatusNotifierWatcher")
        return shell

    def locate(self, text, *role):
        return self.session.output("locate", text, *role, check=False).split()

    def wait_for(self, text, *role):
        return wait_for(lambda: self.locate(text, *role), f'"{text}" on the screen')

    def click(self, text, *role):
        """A role, such as "text", tells a field from its label."""
        self._xdotool("mousemove", *self.wait_for(text, *role), "click", "1")

    def scroll_to_end(self):
        self._xdotool("click", "--repeat", "20", "--delay", "10", "5")

    def type(self, text):
        self._xdotool("type", text)

    def press(self, *keys):
        """In the window under the pointer."""
        self._xdotool("key", *keys)


def share_own_display(session):
    """Lets the session's programs open windows on the X display that the caller has."""
    display, authority = os.environ["DISPLAY"], f"{session.home}/.Xauthority"
    cookies = subprocess.run(["xauth", "nlist", display], capture_output=True, text=True).stdout.splitlines()
    # A cookie names its host, and the lab's machine has another name: ffff stands for any.
    session.run("xauth", "-f", authority, "nmerge", "-", input="".join(f"ffff{line[4:]}\n" for line in cookies), check=False)
    # Shared memory does not cross into the machine's IPC namespace.
    session.env |= {"DISPLAY": display, "XAUTHORITY": authority, "QT_XCB_NO_MITSHM": "1"}
