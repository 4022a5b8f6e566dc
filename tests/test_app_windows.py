"""The app's windows on the real model, as an ordinary user works them."""

import re
import signal
from pathlib import Path

import pytest

from lab import wait_for
from lab.desktop import Session
from lab.device import Device
from lab.display import VirtualDisplay
from lab.home import Home
from lab.windows import Windows, give_network


@pytest.fixture(scope="module")
def home(lab):
    return Home(lab)


def test_from_an_invite_link_to_a_protected_machine_and_back(home):
    laptop = home.lan.host("laptop")
    with Windows(Session(laptop)) as app:
        assert app.texts() == [] and app.menu()[0] == "Kalvoren: not set up yet"
        app.open(home.network.invite())
        app.wait_for_text("Network “Home” · server berlin · DE")
        app.click("Join")
        app.wait_for_text("You're a member")

        app.click("Status")
        app.click("Allow")
        app.wait_for_text("Sites see your real location")
        app.click("VPN")
        app.wait_for_menu("Kalvoren: protected")
        laptop.wait_until_seen_as(home.node.address)
        app.wait_for_text("Sites see you in Germany")
        wait_for(lambda: re.fullmatch(r"Protected · 🇩🇪 Germany · \d+ ms", app.sees("Protected ·")), "the round trip")

        home.node.stop_fronts()
        try:
            app.call("clock.skip", seconds=20)
            app.wait_for_text("berlin hasn't answered for")
            assert app.menu()[0] == "Kalvoren: server not responding" and app.sees("No answer")
            assert laptop.seen_as() is None
            app.choose("VPN")
            app.wait_for_menu("Kalvoren: off")
            laptop.wait_until_seen_as(home.lan.address)
        finally:
            home.node.start_fronts()


def test_the_keychain_banner_goes_once_the_keyring_opens(home):
    session = Session(home.lan.host("tablet"))
    with Windows(session) as app:
        app.open(home.network.invite())
        app.wait_for_text("Network “Home” · server berlin · DE")
        session.lock_keyring()
        app.click("Join")
        app.wait_for_text("Couldn't use the keychain")
        session.unlock_keyring_in_place()
        app.wait_until_gone("Couldn't use the keychain")
        app.click("Join")
        app.wait_for_text("You're a member")


def test_a_launcher_action_that_cannot_be_done_says_why(home):
    session = Session(home.lan.host("kiosk"))
    with Windows(session) as app:
        app.open("--turn-off")
        assert session.wait_for_notification("The VPN is already off") == "There is nothing to turn off."
        assert app.texts() == []
        app.open("--turn-on")
        reason = session.wait_for_notification("Kalvoren can't turn the VPN on")
        assert reason == "Allow the system permission first: the window shows how."
        app.wait_for_text("Allow")


def test_an_admin_revokes_a_device_and_its_traffic_stops(home):
    phone = home.lan.host("phone")
    member = home.member(phone)
    session = Session(home.network.host)
    give_network(session, home.network)
    person = member.device["user"]

    with Device(phone) as device, Windows(session) as app:
        device.connect(member.config(), "udp", lock=True)
        phone.wait_until_seen_as(home.node.address)
        app.open()
        app.click("People")
        app.click(person)
        app.wait_for_text(member.device["ip"])
        app.confirm("Revoke", near="phone")
        app.wait_until_gone(member.device["ip"])
        wait_for(lambda: member.device["ip"] not in home.node.peers(), "the node to drop the device")
        assert phone.seen_as() is None


def test_the_real_program_takes_a_link_from_a_second_start(home):
    desktop = home.lan.host("desktop")
    session = Session(desktop)
    screen = VirtualDisplay(session)
    app = session.spawn("Kalvoren")
    screen.click("Allow")
    screen.wait_for("Enabled")
    screen.press("ctrl+w")
    wait_for(lambda: not screen.has_window("Kalvoren"), "the window to close")

    # A web link handed to every handler asks for nothing. The app reads later starts in turn, so once the
    # second is answered the first has been acted on.
    session.run("Kalvoren", "https://example.com/page")
    session.run("Kalvoren", "https://example.com/other")
    assert not screen.has_window("Kalvoren")

    session.run("Kalvoren", home.network.invite())
    screen.click("Join")
    screen.click("VPN")
    desktop.wait_until_seen_as(home.node.address)

    # The tunnel outlives the app, and the launcher's action reaches the next one.
    screen.press("ctrl+q")
    assert app.wait() == 0
    assert desktop.seen_as(timeout=10) == home.node.address
    with session.spawn("Kalvoren"):
        screen.wait_for("Protected")
        session.run("Kalvoren", "--turn-off")
        desktop.wait_until_seen_as(home.lan.address)


def test_the_real_program_uses_the_tray_follows_the_desktop_and_relaunches(home):
    session = Session(home.lan.host("workstation"))
    screen = VirtualDisplay(session)
    shell = screen.start_shell()
    app = session.spawn("Kalvoren")
    shell.wait_for_log("icon ")
    icon = re.search(r"icon (\S+)", shell.log)[1]
    question = ["org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierItem", "string:ToolTip"]
    tooltip = session.output("dbus-send", "--print-reply", f"--dest={icon}", "/StatusNotifierItem", *question)
    assert "Kalvoren: set up needed" in tooltip

    screen.wait_for("Set up this computer")
    wait_for(lambda: 0 < screen.column(500)[600] < 50, "a dark window")
    shell.signal(signal.SIGUSR1)
    wait_for(lambda: screen.column(500)[600] > 200, "a light window")

    screen.click("Settings…")
    screen.click("System")
    screen.press("Down", "Down", "Return")
    assert app.wait() == 0
    screen.click("Settings…")
    screen.wait_for("English")


def test_the_app_lifts_its_descriptor_limit_and_its_programs_start_with_the_one_it_had(home):
    session = Session(home.lan.host("limited"))
    screen = VirtualDisplay(session)
    # What the installer's pkexec was given, before it goes on as ever.
    seen = "/var/tmp/pkexec-soft-limit"
    session.machine.write("/usr/local/bin/pkexec", f'#!/bin/sh\nulimit -Sn > {seen}\nexec /usr/bin/pkexec "$@"\n', 0o755)

    def soft_limit():
        limits = Path(f"/proc/{app.pid}/limits").read_text()
        return re.search(r"Max open files\s+(\d+)", limits)[1]

    with session.spawn("prlimit", "--nofile=72:4096", "Kalvoren") as app:
        wait_for(lambda: soft_limit() == "4096", "the soft limit to be the hard one")
        screen.click("Allow")
        screen.wait_for("Enabled")
        assert session.machine.read(seen).strip() == "72"
