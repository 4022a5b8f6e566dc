"""A disk that can be full."""

import threading


class Disk:
    """Moves folders of a machine to a small file system, which can be filled."""

    def __init__(self, machine, *folders):
        self._machine = machine
        self._lock, self._holders = threading.Lock(), 0
        machine.run("mkdir /run/disk && mount -t tmpfs -o size=8M disk /run/disk")
        for number, folder in enumerate(folders):
            machine.run(f"cp -a {folder} /run/disk/{number} && mount --bind /run/disk/{number} {folder}")

    def fill(self):
        """Takes whatever room there is, also where the disk was full and something has been freed since."""
        assert "No space left" in self._machine.run("cat /dev/zero >>/run/disk/filler", check=False).stderr

    def free(self):
        self._machine.run("rm", "-f", "/run/disk/filler")

    def hold(self):
        """Fills the disk for one of several faults that may overlap, and returns what ends this one's part:
        the disk has room again once the last of them has ended."""
        with self._lock:
            self._holders += 1
            self.fill()
        ended = threading.Event()

        def release():
            with self._lock:
                if ended.is_set():
                    return
                ended.set()
                self._holders -= 1
                if self._holders == 0:
                    self.free()

        return release
