"""A machine that is made of namespaces and shares this machine's programs."""

import contextlib
import signal
import subprocess
import threading
from pathlib import Path

from . import namespaces
from .capture import Capture
from .machine import Machine

#: The build's bin/ and lib/ as the test sees them. On a host they are under /opt/build, for every user.
BUILD = Path(__file__).resolve().parent.parent / "build"
FILES = Path(__file__).resolve().parent / "files"


@contextlib.contextmanager
def _interrupts_put_off():
    caught = []
    numbers = [signal.SIGINT, signal.SIGTERM] if threading.current_thread() is threading.main_thread() else []
    handlers = {number: signal.signal(number, lambda number, _: caught.append(number)) for number in numbers}
    try:
        yield
    finally:
        for number, handler in handlers.items():
            signal.signal(number, handler)
        for number in caught:
            signal.raise_signal(number)


class LocalMachine(Machine):
    """Runs on this machine's kernel, in the namespaces of its first process, `pid`."""

    def __init__(self, lab, name):
        super().__init__(lab, name)
        self.pid = None
        self.uplinks = []
        self._children = []

    def _start(self, words, **options):
        # A child that an interrupt kept off the list would never be collected, and closing would hang.
        with _interrupts_put_off(), namespaces.entered(self.pid, "pid"):
            child = subprocess.Popen(["nsenter", f"--target={self.pid}", "-m", "-n", "-u", "-i", *words], **options)
            self._children.append(child)
        return child

    def _kill_children(self):
        """The first process can't end while we have yet to collect one of its neighbours."""
        while self._children:
            child = self._children.pop()
            child.kill()
            with contextlib.suppress(BrokenPipeError), child:  # Closes its pipes and waits for it.
                pass

    def path(self, path):
        """One of the machine's files as the test reaches it. Absolute symbolic links lead astray."""
        return Path(f"/proc/{self.pid}/root{path}")

    def network(self):
        """Sockets that this thread opens within `with host.network():` are the host's. Names don't resolve."""
        return namespaces.entered(self.pid, "net")

    def capture(self, interface="eth0"):
        return Capture(self, interface)


class Host(LocalMachine):
    """Has its own network, processes and /run, and private copies of /etc, /usr, /var and /opt.

    The namespaces have no names: they live as long as the host's first process, which only waits for its input
    to end. So when the test dies, in whatever way, the kernel takes everything down.
    """

    search_path = f"/opt/build/bin:{Machine.search_path}"

    def __init__(self, lab, name):
        super().__init__(lab, name)
        self._keeper = subprocess.Popen(
            ["unshare", "--net", "--uts", "--ipc", "--pid", "--fork", "--mount-proc", FILES / "boot-host", name, BUILD],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            start_new_session=True,
        )
        with self._keeper.stdout as output:
            if output.readline() != b"up\n":
                raise ChildProcessError(f"{name} did not come up; the lab needs root")
        [self.pid] = namespaces.children(self._keeper.pid)

    def home(self, user=None):
        return f"/var/home/{user or 'root'}"

    def close(self):
        """Pulls the plug: every process is killed and the links go."""
        self._keeper.stdin.close()
        self._kill_children()
        self._keeper.wait()
