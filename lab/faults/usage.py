"""What a process holds of the machine."""

import contextlib
import dataclasses
import os
import re
from pathlib import Path


@dataclasses.dataclass(frozen=True)
class Usage:
    descriptors: int
    #: Those among the descriptors that are UDP sockets.
    udp_sockets: int
    #: Resident and its own, in kB.
    memory: int

    @classmethod
    def of(cls, pid):
        folder, targets = Path(f"/proc/{pid}"), []
        for descriptor in (folder / "fd").iterdir():
            with contextlib.suppress(FileNotFoundError):
                targets.append(os.readlink(descriptor))
        udp = {f"socket:[{line.split()[9]}]" for line in (folder / "net/udp").read_text().splitlines()}
        memory = re.search(r"RssAnon:\s*(\d+)", (folder / "status").read_text())
        return cls(len(targets), sum(target in udp for target in targets), int(memory[1]))

    def __str__(self):
        return f"{self.descriptors} descriptors, {self.memory / 1024:.1f} MB"


def usage_of(rig):
    """Of every program that runs, by its name."""
    pids = {program.name: program.pid for program in rig.programs}
    pids |= {f"{laptop.name}'s provider": laptop.provider_pid for laptop in rig.members}
    usage = {}
    for name, pid in pids.items():
        with contextlib.suppress(FileNotFoundError, ProcessLookupError, TypeError):
            usage[name] = Usage.of(pid)
    return usage
