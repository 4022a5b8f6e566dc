"""A disk that can be full."""

import threading


class Disk:
    """Moves folders of a machine to a small file system, which can be filled. Faults may overlap: it stays full
    until the last of those that filled it has freed it."""

    def __init__(self, machine, *folders):
        self._machine = machine
        self._lock, self._fillers = threading.Lock(), 0
        machine.run("mkdir /run/disk && mount -t tmpfs -o size=8M disk /run/disk")
        for number, folder in enumerate(folders):
            machine.run(f"cp -a {folder} /run/disk/{number} && mount --bind /run/disk/{number} {folder}")

    def fill(self):
        with self._lock:
            self._fillers += 1
            if self._fillers == 1:
                assert "No space left" in self._machine.run("cat /dev/zero >/run/disk/filler", check=False).stderr

    def free(self):
        with self._lock:
            self._fillers -= 1
            if self._fillers == 0:
                self._machine.run("rm", "/run/disk/filler")
