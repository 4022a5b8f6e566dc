"""Somebody's desktop computer, for trying the package."""

from . import images
from .machine import Machine
from .systemd_host import SystemdHost


class Workstation(SystemdHost):
    """A fresh Debian with systemd, an X server and a keyring. It has nothing of this machine's, nor of the build."""

    search_path = Machine.search_path
    _image = staticmethod(images.desktop_tree)

    def _furnish(self, chassis, root):
        pass

    def apt(self, *words):
        only_depends = [f"-oAPT::AutoRemove::{wish}Important=false" for wish in ("Recommends", "Suggests")]
        return self.run("apt-get", "--yes", *only_depends, *words, env={"DEBIAN_FRONTEND": "noninteractive"})

    def install(self, package):
        """Installs one of the test's files. Nothing then stays on the machine unless it, or the desktop, needs it."""
        self.write(f"/var/tmp/{package.name}", package.read_bytes())
        self.apt("install", f"/var/tmp/{package.name}")
        self.apt("autoremove")
