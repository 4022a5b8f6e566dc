"""A machine that boots real systemd, in a container."""

import os
import signal
import subprocess
from pathlib import Path

from . import images, namespaces
from .host import FILES, Host, LocalMachine
from .janitor import janitor
from .waiting import wait_for

_ROOT = "/run/root"
_REMOVE_CGROUP = """for try in $(seq 100); do
  [ -d "$1" ] || break
  find "$1" -depth -type d -exec rmdir {} + 2>/dev/null || sleep 0.1
done"""


class Systemd:
    """What a machine with systemd can tell."""

    def unit_property(self, unit, name):
        return self.output("systemctl", "show", "--value", f"--property={name}", unit)

    def unit_properties(self, unit, *names):
        """Read at one moment, as a dict."""
        lines = self.output("systemctl", "show", f"--property={','.join(names)}", unit).splitlines()
        return dict(line.split("=", 1) for line in lines)

    def journal(self, unit=None):
        return self.output("journalctl", "--no-pager", *(["--unit", unit] if unit else []), check=False)

    def logs(self):
        return [*super().logs(), (f"{self.name}: journal", self.journal())]


class SystemdHost(Systemd, LocalMachine):
    """A fresh Debian to which this machine lends its programs and the build, as it does to a Host.

    It runs inside a Host, its chassis, which holds its disk in memory and takes it down when the test dies.
    """

    search_path = Host.search_path
    _image = staticmethod(images.debian_tree)
    _awaited_units = ["dbus.service", "systemd-user-sessions.service"]

    def __init__(self, lab, name):
        super().__init__(lab, name)
        self._cgroup = f"{lab.folder.name}-{name}"
        self._boots = 0
        cgroups = subprocess.check_output(["findmnt", "-nt", "cgroup2", "-o", "TARGET"], text=True).split()[0]
        lab.own(janitor(_REMOVE_CGROUP, f"{cgroups}/{self._cgroup}"))
        self._chassis = lab.unplugged_host(f"{name}-chassis")
        self._make_disk()
        self._boot()

    def _overlay(self, layers, target):
        upper, work = (self._chassis.output("mktemp -d -p /run") for _ in range(2))
        self._chassis.run("install", "-d", upper, target)
        options = f"lowerdir={':'.join(map(str, layers))},upperdir={upper},workdir={work}"
        self._chassis.run("mount", "-t", "overlay", "-o", options, "overlay", target)

    def _make_disk(self):
        self._overlay([self._image()], _ROOT)
        self._furnish(self._chassis, _ROOT)
        self._chassis.write(f"{_ROOT}/etc/hostname", f"{self.name}\n")
        self._chassis.write(f"{_ROOT}/etc/hosts", f"127.0.0.1 localhost\n127.0.1.1 {self.name}\n")
        self._chassis.write(f"{_ROOT}/usr/local/sbin/ip", (FILES / "ip").read_text(), 0o755)
        unit = FILES / "await-uplink.service"
        self._chassis.write(f"{_ROOT}/etc/systemd/system/{unit.name}", unit.read_text())
        self._chassis.run("systemctl", f"--root={_ROOT}", "enable", unit.name)

    def _furnish(self, chassis, root):
        """Puts on the disk what this kind of machine has besides a fresh Debian."""
        # The chassis's own /usr is an overlay already, and those stack only so high.
        chassis.run("mkdir /run/outside && mount --bind / /run/outside")
        self._overlay(["/run/outside/usr", images.debian_tree() / "usr"], f"{root}/usr")
        chassis.run(f"cp -an /etc/alternatives /etc/fonts {root}/etc", check=False)
        chassis.run(f"mkdir {root}/opt/build && mount --bind /opt/build {root}/opt/build")
        chassis.run("systemd-sysusers", f"--root={root}")
        chassis.run("systemctl", f"--root={root}", "disable", "ssh")

    def _boot(self):
        self._boots += 1
        self._chassis.write("/run/boot-systemd", (FILES / "boot-systemd").read_text(), 0o755)
        self._nspawn = self._chassis.spawn("/run/boot-systemd", _ROOT, self.name, f"{self._cgroup}/{self._boots}")
        self.pid = self._nspawn.wait_until(self._find_systemd, "systemd to start")
        wait_for(self.path("/run/systemd/private").exists, f"systemd to listen on {self.name}")
        self.run("systemctl", "start", *self._awaited_units)

    def _find_systemd(self):
        for child in namespaces.children(self._nspawn.pid):
            try:
                if Path(f"/proc/{child}/comm").read_text() == "systemd\n":
                    return child
            except OSError:
                pass  # One of nspawn's short-lived helpers.
        return None

    def reboot(self):
        """An orderly restart. Only the disk survives: interfaces, routes and firewall are as new."""
        uplinks = list(self.uplinks)
        self._kill_children()
        os.kill(self.pid, signal.SIGRTMIN + 4)  # Asks systemd to power off.
        self._nspawn.wait()
        for uplink in uplinks:
            uplink.disconnect(self)
        self._boot()
        for uplink in uplinks:
            uplink.connect(self)

    def logs(self):
        return super().logs() if self._nspawn.running else []

    def close(self):
        self._kill_children()
        self._chassis.close()
