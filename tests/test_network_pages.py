"""From an empty app to a network of several servers and people, through the windows alone."""

import json
import re
import subprocess
import time
from types import SimpleNamespace

import pytest

from lab import wait_for
from lab.desktop import Session
from lab.network import Network, call
from lab.node_install import wait_for_node, wait_until_serving
from lab.windows import Windows, give_network, wording

PASSWORD = "it's $ecret"

INSTALLATION_STEPS = [
    "Checking the server…",
    "Uploading klv-node…",
    "Setting up the node…",
    "Sending the network to the node…",
]

# Stands before ssh, and keeps each connection of an installation waiting until the test removes the file. What
# the configuration says and the reading of the host key, before the key is confirmed, pass.
GATE = """#!/bin/sh
case "$*" in -G*|*KnownHostsCommand=*/scan*) exec /usr/bin/ssh.real "$@";; esac
touch {held}; while [ -e {held} ]; do sleep 0.02; done
exec /usr/bin/ssh.real "$@"
"""


class Owner(Windows):
    """Ann, who has created "Home" and written its recovery key down, in the app's `language`."""

    def __init__(self, machine, language="en"):
        super().__init__(Session(machine, "ann", env={"LANG": "C.UTF-8", "LANGUAGE": language}))
        self.say = say = wording(language)
        self.key = self.session.install_ssh_key()
        held = f"{self.session.home}/held"
        self._held = machine.path(held)
        machine.run("mv", "/usr/bin/ssh", "/usr/bin/ssh.real")
        machine.write("/usr/bin/ssh", GATE.format(held=held), 0o755)

        self.open()
        self.click(say("Set up a network"))
        self.type(say("Your name"), "Ann")
        self.click(say("Create Network"))
        self.phrase = self._write_down_the_recovery_key()
        self.id = self._stored()["network_id"]
        self.subnet = self.summary()["subnet"]

    def _stored(self):
        (file,) = self.session.machine.path(f"{self.session.home}/.local/share/Kalvoren/networks").glob("*.json")
        return json.loads(file.read_text())

    def summary(self):
        """Of the network as the app has stored it."""
        stored = self._stored()
        return call("summary", kind=stored["kind"], copy=stored["copy"])

    def _write_down_the_recovery_key(self):
        say = self.say
        self.wait_for_text(say("Write these 24 words on paper and keep them safe. They are the only way to add or "
                               "remove admins. Kalvoren shows them once and never stores them.")[:20])
        texts = self.texts()
        words = [texts[texts.index(str(number)) + 1] for number in range(1, 25)]
        self.root_code = read_qr_code(self)
        self.click(say("I Wrote Them Down"))
        field = re.compile(re.escape(say("Word %@", "\x00")).replace("\x00", r"(\d+)"))
        for label in filter(field.fullmatch, self.texts()):
            self.type(label, words[int(field.fullmatch(label)[1]) - 1])
        self.click(say("Confirm"))
        self.wait_for_text(say("Saved by you. Needed to add or remove admins."))
        return " ".join(words)

    def go(self, section, *rows):
        """From the sidebar, and with nothing left open from before."""
        for name in "Status", section, *rows:
            self.click(self.say(name))

    def add_server(self, server, country, password=None, alias=None, settle=True):
        """Returns the progress text that the window showed while each connection was held up. `alias` is a Host
        of ~/.ssh/config that gives the server's address and the key. Without `settle`, it returns as soon as
        the page has closed."""
        say = self.say
        self.go("Servers", "Add a Server…")
        self.type(say("Address"), alias or server.address)
        if password:
            self.type("User", "admin")
            self.click("Password")
            self.type("Password", password, near="About the server")
        elif alias:
            assert self.control("Key file")["value"] == self.key
            assert self.sees(f"{alias} is {server.address} in ~/.ssh/config.")
        else:
            self.type(say("Key file"), self.key)
        self.type(say("Name in the network"), server.name)
        self.type(say("Country"), country)
        self.click(say("Continue"))
        shown = self.wait_for_text("SHA256:")
        assert shown == server.output("ssh-keygen -lf /etc/ssh/ssh_host_ed25519_key.pub").split()[1]
        assert self.sees(say("%@ host key", "ED25519"))

        self.click(say("Trust and Install"))
        progress = [say(step) for step in INSTALLATION_STEPS]
        steps = []
        while self._waits_at_the_gate():
            assert not self.control(say("Trust and Install"))["enabled"]
            steps.append(next(text for text in self.texts() if text in progress))
            self._held.unlink()
        if settle:
            wait_until_serving(server, self)
            wait_for_node(server)
        return list(dict.fromkeys(steps))

    def _waits_at_the_gate(self):
        """False once the page has closed instead."""
        asks = self.say("Is this your server?")
        self._until(lambda: self._held.exists() or not self.sees(asks), "the next step")
        return self._held.exists()

    def open_server(self, name):
        self.go("Servers")
        self.click(self.wait_for_text(f"  {name}"))

    def create_invite(self):
        """From the open form. Returns the copied link, which the QR code must hold too."""
        self.click(self.say("Create Invite"))
        self.click(self.say("Copy Link"))
        assert self.sees(self.say("Copied")) and read_qr_code(self) == self.clipboard
        return self.clipboard

    def invite(self):
        self.go("Invites", "New Invite…")
        return self.create_invite()

    def sync(self):
        self.call("clock.skip", seconds=300)


def read_qr_code(app):
    reader = ["zbarimg", "--quiet", "--raw", "--nodbus", "-Sdisable", "-Sqrcode.enable", "png:-"]
    return subprocess.check_output(reader, input=app.capture().read_bytes()).decode().strip()


def switch_on(app):
    app.activate()
    app.click("VPN")
    app.wait_for_menu("Kalvoren: protected")


@pytest.fixture(scope="module")
def home(lab):
    lan = lab.lan()
    berlin, oslo = lab.server("berlin"), lab.server("oslo")
    with Owner(lan.host("laptop")) as ann:
        steps = ann.add_server(berlin, "de")
        ann.add_server(oslo, "NO")
        yield SimpleNamespace(lan=lan, berlin=berlin, oslo=oslo, ann=ann, steps=steps)


def test_an_installation_shows_its_progress_in_a_window_that_stays_alive(home):
    assert home.steps == INSTALLATION_STEPS
    home.ann.open_server("berlin")
    assert home.ann.sees("Germany · Berlin time")


@pytest.mark.parametrize("language", ["en", "ru"])
def test_a_new_users_first_invite_lets_a_friend_in_at_once_and_refusals_are_in_their_words(lab, language):
    lan, server, say = lab.lan(), lab.server(f"first-{language}"), wording(language)
    env = {"LANG": "C.UTF-8", "LANGUAGE": language}
    with Owner(lan.host("owner"), language) as ann:
        ann.add_server(server, "DE", settle=False)
        link = ann.invite()
        undelivered = say("The node hasn't received it yet (%@). It will on the next sync.", "").split("(")[0]
        assert not ann.sees(undelivered)

        with Windows(Session(lan.host("friend"), "bob", env=env)) as bob:
            bob.open(link)
            bob.click(say("Join"))
            bob.wait_for_text(say("You're a member"))

        # Made three days ago for one day, and handed to the server as the app would.
        stored, admin = ann._stored(), ann.session.secret(f"admin.{ann.id}")
        old = {"kind": stored["kind"], "copy": stored["copy"], "signer_key": admin, "role": "member", "uses": 1}
        expired = call("create_invite", days=1, now=int(time.time()) - 3 * 86400, **old)
        call("sync", ann.session.machine, kind=expired["kind"], copy=expired["copy"], key=admin)

        with Windows(Session(lan.host("late"), "cat", env=env)) as cat:
            for refused, sentence in (link, "This invite has already been used. Ask for a new one."), (
                expired["link"],
                "This invite has expired. Ask for a new one.",
            ):
                cat.open(refused)
                cat.click(say("Join"))
                cat.wait_for_text(say(sentence))


def test_traffic_follows_the_chosen_server_and_moves_back_when_that_is_removed(home, lab):
    ann, paris = home.ann, lab.server("paris")
    ann.open_server("berlin")
    ann.click("Use berlin")
    ann.wait_for_text("Turn Kalvoren on to use it.")
    switch_on(ann)
    ann.session.machine.wait_until_seen_as(home.berlin.address)
    assert ann.sees("Sites see you in Germany.")

    paris.add_user("admin", PASSWORD)
    paris.write("/etc/sudoers.d/admin", "admin ALL=(ALL) NOPASSWD: ALL\n", 0o440)
    ann.add_server(paris, "FR", password=PASSWORD)
    ann.open_server("paris")
    ann.click("Use paris")
    ann.wait_for_text("Your internet goes through paris")
    ann.session.machine.wait_until_seen_as(paris.address)

    ann.click("Details")
    ann.confirm("Remove")
    ann.wait_until_enabled("Add a Server…")
    assert not ann.sees("paris")
    ann.session.machine.wait_until_seen_as(home.berlin.address)
    ann.click("VPN")
    ann.session.machine.wait_until_seen_as(home.lan.address)


def test_a_host_alias_of_the_ssh_configuration_is_installed_at_its_address(home, lab):
    ann, stockholm = home.ann, lab.server("stockholm")
    # On another port, the confirmed key is known by the address and the port.
    stockholm.write("/etc/ssh/sshd_config.d/port.conf", "Port 2222\n")
    stockholm.run("systemctl restart ssh")
    wait_for(lambda: stockholm.succeeds("ss -Hltn 'sport = :2222' | grep -q ."), "sshd on port 2222")
    config = f"Host box\n  HostName {stockholm.address}\n  Port 2222\n  User root\n  IdentityFile {ann.key}\n"
    ann.session.run("tee", f"{ann.session.home}/.ssh/config", input=config)
    try:
        ann.add_server(stockholm, "SE", alias="box")
    finally:
        ann.session.run("rm", f"{ann.session.home}/.ssh/config")
    (node,) = [node for node in ann.summary()["nodes"] if node["name"] == "stockholm"]
    assert node["endpoints"] and all(stockholm.address in endpoint for endpoint in node["endpoints"])


def test_a_guests_next_device_is_a_guest_with_the_same_limits(home):
    ann = home.ann
    Network.join(home.lan.host("desk"), ann.invite(), user_name="Max")
    ann.sync()
    ann.go("Invites", "New Invite…", "Guest")
    ann.click(ann.wait_for_text("🇳🇴 oslo"))
    ann.click(ann.wait_for_text("desk · "))
    first = Network.join(home.lan.host("tablet"), ann.create_invite(), user_name="Gus")
    assert ann.sees("Internet via: oslo · Can reach: desk")

    ann.sync()
    ann.go("People", "Gus", "Invite a device")
    second = Network.join(home.lan.host("phone"), ann.create_invite())
    assert "Guest" in ann.texts()
    ann.click("Done")
    ann.wait_for_text("Remove Gus")

    for guest in first, second:
        summary = guest.summary()
        assert guest.device["role"] == "guest"
        assert [node["name"] for node in summary["nodes"] if node["exit"]] == ["oslo"]
        assert [device["name"] for device in summary["devices"] if device["role"] == "member"] == ["desk"]


def test_a_member_is_made_an_admin_and_a_member_again(home):
    ann = home.ann
    with Windows(Session(home.lan.host("studio"), "bob")) as bob:
        bob.open(ann.invite())
        bob.click("Join")
        bob.click("Request…")
        bob.click("Create the Code")
        bob.click("Copy Code")
        bob.click("Back")

        ann.go("People", "Add an admin")
        ann.type("Request code", bob.clipboard)
        ann.type("Recovery key", ann.phrase)
        ann.click("Approve")
        ann.wait_for_text("Another admin")
        bob.call("clock.skip", seconds=300)
        bob.wait_for_text("You manage this network")
        bob.click("Servers")
        bob.click(bob.wait_for_text("  berlin"))
        bob.wait_for_text("Only the person who installed berlin can share it")

        ann.click("Remove…")
        ann.type("Recovery key", ann.root_code)
        ann.click("Remove Admin")
        ann.wait_for_text("Who manages the network")
        assert not ann.sees("Another admin")
        bob.call("clock.skip", seconds=300)
        bob.wait_until_gone("Share with other networks")
        bob.click("Overview")
        bob.wait_for_text("You're a member")


def test_a_shared_server_carries_another_network_until_the_sharing_stops(home):
    ann, session = home.ann, Session(home.lan.host("clubhouse"), "cat")
    # A server cannot carry two networks that have drawn the same addresses.
    while (club := Network.create(session.machine, "Club")).summary()["subnet"] == ann.subnet:
        pass
    give_network(session, club)

    ann.open_server("oslo")
    ann.wait_for_text("Only this network uses oslo.")
    ann.click("Share with Another Network…")
    ann.click("Copy Code")
    code = ann.clipboard
    assert read_qr_code(ann) == code
    ann.click("Back")

    with Windows(session) as cat:
        cat.open(code)
        cat.wait_for_text("Norway · Oslo time")
        cat.type("Name in Club", "north")
        cat.click("Add to Club")
        cat.click(cat.wait_for_text("  north"))
        wait_until_serving(home.oslo, club)
        wait_for_node(home.oslo)
        cat.click("Use north")
        switch_on(cat)
        cat.session.machine.wait_until_seen_as(home.oslo.address)

        # The list is asked for again, and the code was shown once.
        ann.open_server("oslo")
        ann.wait_for_text("1 device · since")
        assert ann.sees("Club") and not ann.sees("Send this to")
        ann.confirm("Stop sharing")
        ann.wait_for_text("Only this network uses oslo.")
        cat.session.machine.wait_until_seen_as(None)
