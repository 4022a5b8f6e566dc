"""The Debian systems that rented servers and desktops boot. Each is made once and cached."""

import fcntl
import hashlib
import os
import re
import shutil
import subprocess
from pathlib import Path

from .host import FILES
from .process import CommandFailed

_CACHE = Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "kalvoren-lab"
_RELEASE = "bookworm"
_PACKAGES = (
    "ca-certificates,curl,dbus,iproute2,iptables,iputils-ping,kmod,openssh-server,procps,sudo,systemd,"
    "systemd-resolved,systemd-sysv,wireguard-go,wireguard-tools"
)
# So that an interrupted run leaves no mounts and no processes.
_ISOLATED = ["unshare", "--mount", "--pid", "--fork", "--kill-child"]
_BOOT_MODULES = ["virtio_pci", "virtio_net", "virtio_blk"]

_SERVER_ONLY = "iptables openssh-client openssh-server openssh-sftp-server wireguard-go wireguard-tools"
_DESKTOP = "at-spi2-core gnome-keyring nftables polkitd python3-dbus python3-gi python3-pyatspi xdotool xvfb"
# What the programs link, which the package's Depends will say once they are built.
_LIBRARIES = (
    "libicu72, libmnl0, libnftables1, libqcoro6core0, libqcoro6dbus0, libqrencode4, libqt6network6, libqt6svg6,"
    " libqt6widgets6, libsecret-1-0, libsodium23"
)


def debian_tree():
    """The root folder of a freshly installed server."""
    return _cached("tree", _PACKAGES, _make_tree)


def virtual_machine():
    """A folder with the same server as disk.img, and the vmlinuz and initrd that boot it."""
    return _cached("vm", _PACKAGES + (FILES / "boot-vm").read_text(), _make_virtual_machine)


def desktop_tree():
    """The root folder of a desktop that already holds what our package needs, since the lab can't download it.

    Those packages are marked as automatic, so `apt-get autoremove` leaves only the ones that ours asks for.
    """
    control = (FILES.parent.parent / "packaging/control").read_text()
    needs = re.search("^Depends: (.*)", control, re.MULTILINE)[1].replace("${libraries}", _LIBRARIES)
    return _cached("desktop", _PACKAGES + _SERVER_ONLY + _DESKTOP + needs, lambda at: _make_desktop(at, needs))


def _cached(name, recipe, make):
    folder = _CACHE / f"{name}-{hashlib.sha256(recipe.encode()).hexdigest()[:12]}"
    _CACHE.mkdir(parents=True, exist_ok=True, mode=0o700)
    with open(_CACHE / f"{name}.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not folder.exists():
            scratch = _CACHE / f"{name}.unfinished"
            shutil.rmtree(scratch, ignore_errors=True)
            scratch.mkdir()
            make(scratch).rename(folder)
            shutil.rmtree(scratch)
    return folder


def _run(*words, **options):
    result = subprocess.run(list(map(str, words)), capture_output=True, text=True, umask=0o022, **options)
    if result.returncode != 0:
        raise CommandFailed("this machine", result)
    return result.stdout


def _fresh_apt(scratch):
    """The options for an apt with this machine's sources, but lists of its own that are up to date."""
    (scratch / "lists").mkdir()
    options = [f"-oDir::State::Lists={scratch}/lists", f"-oDir::Cache={scratch}", "-oAcquire::Retries=3"]
    subprocess.run(["apt-get", *options, "update"], capture_output=True)  # Unrelated sources may fail.
    return options


def _make_tree(scratch):
    tree = scratch / "tree"
    query = ["indextargets", "--format=$(REPO_URI)", f"Codename: {_RELEASE}", "Origin: Debian"]
    mirror = _run("apt-get", *_fresh_apt(scratch), *query).split()[0]
    _run(*_ISOLATED, "debootstrap", "--variant=minbase", f"--include={_PACKAGES}", _RELEASE, tree, mirror)

    shutil.rmtree(tree / "var/cache/apt/archives")
    _run("systemctl", f"--root={tree}", "disable", "systemd-resolved", "apt-daily.timer", "apt-daily-upgrade.timer")
    (tree / "etc/resolv.conf").unlink()
    (tree / "etc/resolv.conf").write_text("nameserver 1.1.1.1\n")
    (tree / "etc/machine-id").write_text("")
    return tree


def _make_desktop(scratch, needs):
    tree = scratch / "tree"
    _run("cp", "--archive", debian_tree(), tree)
    _run_inside(tree, f"dpkg --purge {_SERVER_ONLY}")

    # This machine's apt downloads, as it knows the way to the mirror, and the tree's own dpkg installs.
    apt = [*_fresh_apt(scratch), f"-oDir::State::status={tree}/var/lib/dpkg/status", "--no-install-recommends", "-y"]
    _run("apt-get", *apt, "--download-only", "satisfy", needs, *_DESKTOP.split())
    (scratch / "archives").rename(tree / "debs")
    _run_inside(
        tree,
        "apt-get -y --no-install-recommends -oDPkg::Options::=--force-unsafe-io install /debs/*.deb",
        "for deb in /debs/*.deb; do dpkg-deb --field $deb Package; done | xargs apt-mark auto",
        f"apt-mark manual {_DESKTOP}",
        # An apt that knows of no mirror asks none.
        "rm -rf /debs /etc/apt/sources.list /var/lib/apt/lists/* /var/cache/apt/*.bin",
    )
    (tree / "etc/machine-id").write_text("")
    return tree


def _run_inside(tree, *lines):
    script = "\n".join(["mount -t proc proc /proc", *lines])
    environment = {"PATH": "/usr/sbin:/usr/bin", "DEBIAN_FRONTEND": "noninteractive"}
    _run(*_ISOLATED, "--net", "chroot", tree, "sh", "-ec", script, env=environment)


def _make_virtual_machine(scratch):
    apt, unpacked, machine = _fresh_apt(scratch), scratch / "unpacked", scratch / "machine"
    version = re.search(r"Depends: linux-image-(\S+)", _run("apt-cache", *apt, "depends", "linux-image-cloud-amd64"))[1]
    _run("apt-get", *apt, "download", f"linux-image-{version}", "busybox-static", cwd=scratch)
    for package in scratch.glob("*.deb"):
        _run("dpkg-deb", "--extract", package, unpacked)
    _run("depmod", "--basedir", unpacked, version)

    machine.mkdir()
    shutil.copy(unpacked / f"boot/vmlinuz-{version}", machine / "vmlinuz")
    _pack_initrd(unpacked, version, scratch / "initrd", machine / "initrd")
    _run("cp", "--archive", debian_tree(), scratch / "root")
    (unpacked / "lib/modules").rename(scratch / "root/usr/lib/modules")
    _run("mkfs.ext4", "-d", scratch / "root", machine / "disk.img", "1G")
    return machine


def _pack_initrd(unpacked, version, folder, initrd):
    (folder / "modules").mkdir(parents=True)
    shutil.copy(unpacked / "bin/busybox", folder)
    shutil.copy(FILES / "boot-vm", folder / "init")
    plan = _run("modprobe", "--all", "--show-depends", "--dirname", unpacked, "--set-version", version, *_BOOT_MODULES)
    for order, module in enumerate(dict.fromkeys(re.findall(r"insmod (\S+)", plan))):
        shutil.copy(module, folder / f"modules/{order:02}.ko")
    _run("sh", "-c", 'find . | ./busybox cpio -o -H newc >"$0"', initrd, cwd=folder)
