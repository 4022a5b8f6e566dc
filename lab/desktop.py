"""An ordinary user's desktop session on a lab machine, with the real services that the app meets there."""

import json
import re
import subprocess

from .driver import Driver
from .host import FILES
from .waiting import wait_for

PASSWORD = "correct horse"

# The daemon's own way to unlock without a prompt; the password arrives on standard input.
UNLOCK_IN_PLACE = """
import sys, dbus
bus = dbus.SessionBus()
service = bus.get_object("org.freedesktop.secrets", "/org/freedesktop/secrets")
_, session = service.OpenSession("plain", dbus.String("", variant_level=1),
                                 dbus_interface="org.freedesktop.Secret.Service")
password = dbus.Struct((session, dbus.ByteArray(b""), dbus.ByteArray(sys.stdin.buffer.read()), "text/plain"),
                       signature="oayays")
service.UnlockWithMasterPassword("/org/freedesktop/secrets/collection/login", password,
                                 dbus_interface="org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface")
"""


class Session:
    """A new user with a session bus, an unlocked keyring and a notification server, on a machine with polkit.

    Commands run as that user with `run`, `output` and `spawn`. `env` is added to the session's variables.
    """

    def __init__(self, machine, user="ann", env=None):
        self.machine = machine
        self.user = machine.add_user(user)
        self.home = machine.home(user)
        # Not under /run/user, which logind would mount over or clear.
        runtime = f"/run/session-{user}"
        self.env = {"XDG_RUNTIME_DIR": runtime, "DBUS_SESSION_BUS_ADDRESS": f"unix:path={runtime}/bus", **(env or {})}
        machine.run("install", "-d", "-m700", "-o", user, runtime)
        _start_polkit(machine)
        self.approve()

        bus = self.spawn("dbus-daemon", "--session", "--nofork", "--address", self.env["DBUS_SESSION_BUS_ADDRESS"])
        bus.wait_until(machine.path(f"{runtime}/bus").exists, "the session bus")
        machine.write("/usr/local/bin/notification-server", (FILES / "notification-server").read_text(), 0o755)
        self._notifications = machine.lab.new_file(f"{machine.name}-{user}-notifications")
        with self._notifications.open("a") as output:
            self.spawn("notification-server", stdout=output)
        self.keyring = None
        self.unlock_keyring()
        self.wait_for_service("org.freedesktop.Notifications")

    def _as_user(self, options):
        return {"user": self.user, **options, "env": self.env | options.get("env", {})}

    def run(self, *command, **options):
        return self.machine.run(*command, **self._as_user(options))

    def output(self, *command, **options):
        return self.machine.output(*command, **self._as_user(options))

    def spawn(self, *command, **options):
        return self.machine.spawn(*command, **self._as_user(options))

    def drive(self, program="app-driver", *arguments, **options):
        """Starts the app's model, or another program that speaks the driver's lines."""
        return Driver(self.spawn(program, *arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE, **options))

    def approve(self, approves=True):
        """Whether the user says yes when the system asks for an administrator."""
        self.machine.run(*(["touch"] if approves else ["rm", "-f"]), f"/run/lab-approves-{self.user}")

    def wait_for_service(self, name):
        wait_for(lambda: _has_owner(self.machine, name, **self._as_user({})), f"{name} on {self.user}'s bus")

    def lock_keyring(self):
        self.run(
            "dbus-send --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets"
            " org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login"
        )

    def unlock_keyring(self):
        """As logging in does. Without a display there is no prompt to type into, so the daemon starts afresh."""
        earlier = self.keyring
        command = ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"]
        self.keyring = self.spawn(*command, *(["--replace"] if earlier else []), stdin=subprocess.PIPE)
        with self.keyring.popen.stdin as typed:
            typed.write(PASSWORD.encode())
        if earlier:
            earlier.wait()
        self.wait_for_service("org.freedesktop.secrets")

    def unlock_keyring_in_place(self):
        """As typing the password into the desktop's prompt does: the same daemon goes on."""
        self.run("python3", "-c", UNLOCK_IN_PLACE, input=PASSWORD)

    def secret(self, account):
        """What the keyring holds for one of the app's accounts, as another program reads it; else None."""
        query = ["service", "com.kalvoren.network.keys", "account", account]
        return self.output("secret-tool", "lookup", *query, check=False) or None

    def install_ssh_key(self):
        """Gives the user the key that lets root into the lab's servers, and returns its path."""
        key = self.machine.lab.ssh_key.path.read_text()
        self.run("umask 077; mkdir -p ~/.ssh; cat >~/.ssh/lab", input=key)
        return "~/.ssh/lab"

    def notifications(self):
        """The (title, body) of each notification that is on screen."""
        *lines, _unfinished = self._notifications.read_text().split("\n")
        return [tuple(shown) for shown in dict(map(json.loads, lines)).values() if shown]

    def notified(self):
        """The (title, body) of each notification that was shown, in order, also of those that have gone."""
        *lines, _unfinished = self._notifications.read_text().split("\n")
        return [tuple(shown) for _, shown in map(json.loads, lines) if shown]

    def dismiss_notifications(self):
        self._notifications.write_text("")

    def wait_for_notification(self, title):
        """Returns its body."""
        return wait_for(lambda: dict(self.notifications()).get(title), f'the notification "{title}"')

    def install_application(self, name, command):
        """Puts an application into the user's menu, and returns the path by which the app knows it."""
        path = f"{self.home}/.local/share/applications/{name.lower()}.desktop"
        entry = f"[Desktop Entry]\nType=Application\nName={name}\nExec={command}\n"
        self.run(f'mkdir -p "$(dirname "{path}")" && cat >"{path}"', input=entry)
        return path


class PasswordPrompt:
    """What asks for root's password on behalf of one running program, while the session does not `approve`."""

    def __init__(self, session, program):
        session.machine.run("chpasswd", input=f"root:{PASSWORD}\n")
        session.machine.write("/usr/local/bin/polkit-agent", (FILES / "polkit-agent").read_text(), 0o755)
        pid = session.output("pgrep", "--newest", "--exact", program)
        self._agent = session.spawn("polkit-agent", pid, stdin=subprocess.PIPE)
        self._agent.wait_for_log("registered")
        self._answered = 0

    def allow(self):
        """Waits for the prompt, and returns what it said."""
        return self._answer(PASSWORD)

    def dismiss(self):
        return self._answer("")

    def _answer(self, typed):
        def unanswered():
            return re.findall("asks: (.*)\n", self._agent.log)[self._answered :]

        [message] = self._agent.wait_until(unanswered, "a prompt")
        self._answered += 1
        self._agent.popen.stdin.write(f"{typed}\n".encode())
        self._agent.popen.stdin.flush()
        return message


def _has_owner(machine, name, bus="--session", **options):
    question = ["--dest=org.freedesktop.DBus", "/", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"]
    return "true" in machine.output("dbus-send", bus, "--print-reply", *question, check=False, **options)


def _start_polkit(machine):
    rules = "/etc/polkit-1/rules.d/50-lab.rules"
    if machine.path(rules).exists():
        return
    machine.write(rules, (FILES / "50-lab.rules").read_text())
    if machine.path("/run/systemd/system").exists():
        machine.run("systemctl", "restart", "polkit")
        return
    machine.run("mkdir", "-p", "/run/dbus")
    bus = machine.spawn("dbus-daemon", "--system", "--nofork", "--nopidfile", name="system-bus")
    bus.wait_until(machine.path("/run/dbus/system_bus_socket").exists, "the system bus")
    polkit = machine.spawn("/usr/lib/polkit-1/polkitd", "--no-debug")
    polkit.wait_until(lambda: _has_owner(machine, "org.freedesktop.PolicyKit1", "--system"), "polkit")
