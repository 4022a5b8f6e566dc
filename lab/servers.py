"""Rented servers: a fresh Debian with systemd and sshd, and nothing of ours on it."""

import shlex
import subprocess

from . import images
from .machine import Machine
from .systemd_host import Systemd, SystemdHost
from .waiting import wait_for
from .wiring import ip

_EMULATED_PATIENCE = 600
_SSH_PATIENCE = 60


class SshKey:
    def __init__(self, path):
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", path], check=True)
        self.path = path
        self.public = path.with_suffix(".pub").read_text().strip()


class Server(SystemdHost):
    """Root logs in with `lab.ssh_key`. For a login by password, `add_user(name, password, groups=["sudo"])`."""

    search_path = Machine.search_path
    _awaited_units = [*SystemdHost._awaited_units, "ssh.service"]

    def _furnish(self, chassis, root):
        chassis.write(f"{root}/root/.ssh/authorized_keys", f"{self.lab.ssh_key.public}\n")
        chassis.run(_new_host_keys(root))

    def change_host_keys(self):
        """As if the server had been reinstalled, or someone stood in its place."""
        self.run(_new_host_keys(""))
        self.run("systemctl restart ssh")


def _new_host_keys(root):
    # No RSA key: it takes seconds to make.
    keys = f"{root}/etc/ssh/ssh_host"
    return f"rm {keys}_*; for type in ed25519 ecdsa; do ssh-keygen -q -t $type -N '' -f {keys}_${{type}}_key; done"


class VirtualServer(Systemd, Machine):
    """The same server under qemu, on Debian's kernel, with IPv4 only. Its commands run over SSH."""

    def __init__(self, lab, name):
        super().__init__(lab, name)
        self._console = lab.host(f"{name}-console")
        chassis = lab.unplugged_host(f"{name}-chassis")
        uplink = lab.new_public_uplink()
        uplink.lay_cable(chassis)
        ip(chassis, "link add name wire up type bridge", "tuntap add tap0 mode tap")
        ip(chassis, "link set eth0 master wire up", "link set tap0 master wire up")
        self.address, _ = uplink.subnet.addresses(uplink.number)

        image = images.virtual_machine()
        settings = (
            f"console=ttyS0 quiet panic=-1 mitigations=off systemd.mask=serial-getty@ttyS0.service name={name} "
            f"address={self.address} gateway={uplink.subnet.addresses(1)[0]} key={lab.ssh_key.public.split()[1]}"
        )
        self._qemu = chassis.spawn(
            *"qemu-system-x86_64 -accel tcg -cpu max -smp 2 -m 512 -nodefaults -display none -serial stdio".split(),
            *["-kernel", image / "vmlinuz", "-initrd", image / "initrd", "-append", settings],
            *["-drive", f"file={image}/disk.img,format=raw,if=virtio,snapshot=on"],
            *"-device virtio-net-pci,netdev=n,romfile= -netdev tap,id=n,ifname=tap0,script=no,downscript=no".split(),
        )
        self._wait_for_boot()

    def _wait_for_boot(self, after=None):
        def booted():
            answer = self.run("cat /proc/sys/kernel/random/boot_id", check=False, timeout=_SSH_PATIENCE)
            return answer.returncode == 0 and answer.stdout != after

        self._qemu.wait_until(booted, "sshd to answer", _EMULATED_PATIENCE)
        wait_for(lambda: self.succeeds("systemctl is-active multi-user.target"), "the boot to end", _EMULATED_PATIENCE)

    def reboot(self):
        """An orderly restart. The disk survives it, since qemu resets the machine rather than ending."""
        boot = self.read("/proc/sys/kernel/random/boot_id")
        self.run("systemctl reboot", check=False)
        self._wait_for_boot(after=boot)

    def run(self, *command, timeout=_EMULATED_PATIENCE, **options):
        return super().run(*command, timeout=timeout, **options)

    def _start(self, words, **options):
        settings = ["StrictHostKeyChecking=no", "LogLevel=error", "ConnectTimeout=20", "BatchMode=yes"]
        # So that a connection to a machine that has gone down ends, rather than hangs.
        settings += ["ServerAliveInterval=5", "ServerAliveCountMax=6"]
        # One connection serves all commands: a key exchange is slow on an emulated processor.
        settings += ["ControlMaster=auto", "ControlPath=/run/ssh-control", "ControlPersist=yes"]
        settings += ["UserKnownHostsFile=/run/known_hosts", f"IdentityFile={self.lab.ssh_key.path}"]
        ssh = ["ssh", "-Fnone", *(f"-o{setting}" for setting in settings), f"root@{self.address}"]
        return self._console.popen(*ssh, shlex.join(words), **options)

    def close(self):
        self._qemu.kill()
