"""The Debian package, as it is made and as a person uses it on a fresh desktop."""

import re
import subprocess
from pathlib import Path

import pytest

from lab import wait_for
from lab.desktop import PASSWORD, PasswordPrompt, Session
from lab.device import EXTENSION
from lab.display import VirtualDisplay
from lab.home import Home
from lab.host import BUILD
from lab.workstation import Workstation

BUNDLE = "usr/lib/kalvoren"
PROGRAMS = ["bin/Kalvoren", "lib/libKalvoren.debug.so", f"bin/{EXTENSION}", "bin/klv-node"]


def output(*words):
    return subprocess.check_output(words, text=True).strip()


@pytest.fixture(scope="module")
def package(lab):
    return Path(output(BUILD.parent / "packaging/make-deb", lab.folder))


@pytest.fixture(scope="module")
def unpacked(lab, package):
    output("dpkg-deb", "--raw-extract", package, lab.folder / "unpacked")
    return lab.folder / "unpacked"


@pytest.fixture(scope="module")
def next_package(lab, unpacked):
    """A later version, whose extension differs."""
    folder = lab.folder / "next"
    output("cp", "--archive", unpacked, folder)
    output("sed", "--in-place", "s/^Version: .*/&+1/", folder / "DEBIAN/control")
    output("truncate", "--size=+1", folder / BUNDLE / "bin" / EXTENSION)
    output("dpkg-deb", "-Znone", "--build", folder)
    return folder.with_suffix(".deb")


@pytest.fixture(scope="module")
def home(lab):
    return Home(lab)


@pytest.fixture
def desktop(lab, home, package):
    machine = lab.add(Workstation(lab, f"desktop{len(lab.machines)}"))
    home.lan.attach(machine)
    machine.install(package)
    return machine


@pytest.mark.parametrize("program", PROGRAMS)
def test_the_programs_are_hardened(unpacked, program):
    headers = output("readelf", "--wide", "--file-header", "--segments", "--dynamic", unpacked / BUNDLE / program)
    assert re.search(r"Type: +DYN", headers) and "TEXTREL" not in headers
    assert "GNU_RELRO" in headers and "BIND_NOW" in headers
    assert re.search(r"GNU_STACK .* RW ", headers) and " RWE " not in headers
    assert re.findall(r"\((?:RUN|R)PATH\).*\[(.*)\]", headers) == (["$ORIGIN/../lib"] if "bin/K" in program else [])
    assert ("NEEDED" in headers) == (program != "bin/klv-node")


@pytest.mark.parametrize("program", PROGRAMS[1:])
def test_our_own_code_guards_its_stack_its_branches_and_its_copies(program):
    # The static C library has such guards in any case, so look at one of our functions, by its unstripped name.
    symbols = output("nm", "--defined-only", BUILD / program)
    function = re.search(r"_ZN3klv12write_atomic\w+span\w+", symbols)[0]
    code = output("objdump", f"--disassemble={function}", BUILD / program)
    assert "%fs:0x28" in code and "endbr64" in code
    if program != "bin/klv-node":
        # Here only our own code is linked statically, so every checked call into the C library is ours.
        assert "_chk@" in output("readelf", "--wide", "--dyn-syms", BUILD / program)


def network_settings(machine):
    commands = "ip -br link; ip rule; ip -6 rule; ip route list table all; nft list ruleset; cat /etc/resolv.conf"
    return machine.output(commands)


def our_files(machine):
    return machine.output("find /etc /run /usr /var -iname '*kalvoren*' ! -path '/run/session-*' ! -name '*.deb'")


def test_install_join_upgrade_and_remove(lab, home, desktop, next_package):
    def wait_until_browsing_from(address):
        wait_for(lambda: desktop.fetch(f"http://{lab.site.name}/") == address, f"the desktop to be seen as {address}")

    session = Session(desktop)
    session.approve(False)
    screen = VirtualDisplay(session)
    as_new = network_settings(desktop)

    app = session.spawn("Kalvoren")
    screen.wait_for("Allow")
    prompt = PasswordPrompt(session, "Kalvoren")
    screen.click("Allow")
    assert prompt.dismiss() == "Kalvoren needs its tunnel extension to carry this computer's traffic."
    screen.wait_for("The tunnel extension was not allowed. Click Allow again, and approve it with your password.")
    screen.click("Allow")
    prompt.allow()
    screen.wait_for("Enabled")

    # As a browser hands over a link.
    session.run("xdg-open", home.network.invite())
    screen.click("Join")
    screen.click("VPN")
    wait_until_browsing_from(home.node.address)
    assert network_settings(desktop) != as_new
    # Qt would silently make do with other fonts, and draw a box for the node's flag.
    for font in ("/Inter", "/NotoColorEmoji"):
        wait_for(lambda: font in Path(f"/proc/{app.pid}/maps").read_text(), f"the app to load {font}")

    host = desktop.unit_property("kalvoren-tunnel", "MainPID")
    desktop.install(next_package)
    assert desktop.unit_property("kalvoren-tunnel", "MainPID") == host
    wait_until_browsing_from(home.node.address)

    screen.press("ctrl+q")
    assert app.wait() == 0
    session.spawn("Kalvoren")
    screen.wait_for("Protected")
    prompt = PasswordPrompt(session, "Kalvoren")
    screen.click("VPN")
    prompt.allow()

    def new_extension_runs():
        # Its process exists a moment before it is the extension: the unit is active only after the exec.
        unit = desktop.unit_properties("kalvoren-tunnel", "MainPID", "ActiveState")
        return unit["ActiveState"] == "active" and unit["MainPID"] not in ("0", host)

    wait_for(new_extension_runs, "the new extension")
    desktop.run(f"cmp /proc/$(systemctl show -P MainPID kalvoren-tunnel)/exe /{BUNDLE}/bin/{EXTENSION}")

    # The tunnel's key is in the keyring, so the desktop is asked to unlock that.
    session.lock_keyring()
    screen.click("VPN")
    screen.wait_for("Unlock")
    screen.type(PASSWORD)
    screen.click("Unlock")
    wait_for(lambda: not screen.locate("Unlock"), "the keyring's prompt to close")
    screen.click("VPN")
    wait_until_browsing_from(home.node.address)

    desktop.apt("remove", "kalvoren")
    assert network_settings(desktop) == as_new
    assert our_files(desktop) == ""
    assert not desktop.succeeds("pgrep", "--full", EXTENSION)
    wait_until_browsing_from(home.lan.address)


def test_the_packaged_app_installs_a_server(lab, desktop):
    server = lab.server("rented")
    session = Session(desktop)
    desktop.run("chfn", "--full-name", "Ann", session.user)
    session.run("umask 077; mkdir ~/.ssh; cat >~/.ssh/id_ed25519", input=lab.ssh_key.path.read_text())
    screen = VirtualDisplay(session)
    with session.spawn("Kalvoren"):
        for text in ("Set up a network", "Create Network"):
            screen.click(text)
        screen.wait_for("I Wrote Them Down")

    session.spawn("Kalvoren")
    for text in ("Servers", "Add a Server…"):
        screen.click(text)
    screen.click("Address", "text")
    screen.type(server.address)
    for text in ("Continue", "Trust and Install"):
        screen.wait_for(text)
        screen.scroll_to_end()
        screen.click(text)
    server.wait_for_port(443)
    assert server.output("sha256sum </usr/local/bin/klv-node") == desktop.output(f"sha256sum </{BUNDLE}/bin/klv-node")
