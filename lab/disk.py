"""A disk that can be full."""


class Disk:
    """Moves folders of a machine to a small file system, which can be filled."""

    def __init__(self, machine, *folders):
        self._machine = machine
        machine.run("mkdir /run/disk && mount -t tmpfs -o size=8M disk /run/disk")
        for number, folder in enumerate(folders):
            machine.run(f"cp -a {folder} /run/disk/{number} && mount --bind /run/disk/{number} {folder}")

    def fill(self):
        assert "No space left" in self._machine.run("cat /dev/zero >/run/disk/filler", check=False).stderr

    def free(self):
        self._machine.run("rm", "/run/disk/filler")
