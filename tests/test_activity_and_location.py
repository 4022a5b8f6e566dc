"""The activity page and the location check in the real windows, on real sockets and a real systemd."""

import itertools
import re
import socketserver
import time

import pytest

from lab import wait_for
from lab.desktop import Session
from lab.light_node import LightNode
from lab.network import Network
from lab.serving import TcpServer, serving
from lab.windows import Windows

STREAM_PORT = 81


class Stream(socketserver.BaseRequestHandler):
    """An endless download at a steady 600 KB/s. It notes its callers with the site's."""

    def handle(self):
        self.server.owner.callers.append(self.client_address[0])
        self.request.sendall(b"HTTP/1.0 200 OK\r\n\r\n")
        for due in itertools.count(time.monotonic(), 0.05):
            time.sleep(max(due - time.monotonic(), 0))
            self.request.sendall(bytes(30 * 1024))


@pytest.fixture(scope="module")
def home(lab):
    return lab.lan()


@pytest.fixture(scope="module")
def network(lab):
    return Network.create(lab.host("owner"))


@pytest.fixture(scope="module")
def node(lab, network):
    return LightNode(lab, "berlin", network, ["--country", "DE", "--time-zone", "Europe/Berlin"])


@pytest.fixture(scope="module")
def app(lab, home, network, node):
    """Connected, with the lock in force, on a machine whose settings are French and whose clock is Japanese."""
    laptop = lab.systemd_host("laptop")
    home.attach(laptop)
    laptop.run("timedatectl set-timezone Asia/Tokyo")
    for opener in ("xdg-open", "gnome-control-center"):
        laptop.write(f"/usr/local/bin/{opener}", '#!/bin/sh\necho "$1" >>~/opened\n', 0o755)
    member = network.admit(laptop)
    node.wait_for_peer(member.device["ip"])

    with Windows(Session(laptop, env={"LANG": "fr_FR.UTF-8", "XDG_CURRENT_DESKTOP": "GNOME"})) as app:
        app.activate()
        app.open()
        app.click("Location check")
        app.wait_for_text("Nothing was checked")
        app.call("tunnel.config", text=member.config(), name=f"network:{member.id}")
        app.click("VPN")
        app.tunnel(status="connected", locked=True)
        yield app


def row_of(app, name):
    """The texts from the app's name to its rates; none while it is not listed."""
    found = re.search(rf"^{name}\n.*?^↑[^\n]*", "\n".join(app.texts()), re.MULTILINE | re.DOTALL)
    return found[0].split("\n") if found else []


def wait_for_download(app, name, *labels):
    """Until the row has these labels, and about the download's rate."""
    pattern = "\n".join([name, *labels, r"1 connection · [\d.]+ MB since .*", r"↓ [56]\d\d KB/s", "↑ 0 KB/s"])
    try:
        wait_for(lambda: re.fullmatch(pattern, "\n".join(row_of(app, name))), f"{name} to be {labels}")
    except TimeoutError as timeout:
        raise TimeoutError(f"{timeout}; the window says {app.texts()}") from None


def test_a_download_shows_with_its_rate_and_goes_direct_when_chosen(lab, home, node, app):
    session = app.session
    session.machine.run("cp", "/usr/bin/curl", "/usr/local/bin/fetcher")
    session.install_application("Fetcher", "fetcher")
    lab.own(serving(lab.site.host, TcpServer, ("::", STREAM_PORT), Stream, lab.site))

    def download():
        return session.spawn("fetcher", "-sSo/dev/null", f"http://{lab.site.address}:{STREAM_PORT}/")

    app.click("Activity")
    with download():
        wait_for_download(app, "Fetcher", "VPN")
        assert lab.site.callers[-1] == node.address
        assert row_of(app, "Kalvoren tunnel")[1] == "VPN connection"

        app.click("Fetcher")
        app.wait_for_text(f"{lab.site.address}:{STREAM_PORT}")
        app.click("Direct")
        app.wait_for_text("Not direct yet")
        assert session.machine.seen_as(timeout=10) == node.address

    app.click("Reconnect Now")
    app.tunnel(status="connected", locked=False)
    with download():
        wait_for_download(app, "Fetcher", "Direct", "Your choice")
        assert lab.site.callers[-1] == home.address
        assert app.sees("direct · your choice") and not app.sees("Not direct yet")

    app.click("Through the VPN")
    wait_for(lambda: session.machine.seen_as() == node.address, "the site to be back in the tunnel")
    with download():
        wait_for_download(app, "Fetcher", "VPN")


def test_another_vpn_is_neither_ours_nor_the_local_network(app):
    laptop = app.session.machine
    with laptop.spawn("socat", "-u", "TUN:10.99.0.2/24,tun-name=office,iff-up", "/dev/null"):
        wait_for(lambda: laptop.succeeds("ip route add 192.0.2.0/24 dev office"), "the other tunnel")
        laptop.run("ip rule add to 192.0.2.0/24 lookup main priority 1")
        app.click("Activity")
        with app.session.spawn("curl", "-s", "http://192.0.2.1/"):
            app.wait_for_text("Goes through another VPN app")
            app.click("System services")
            app.wait_for_text("other tunnel · office")


def opened(session):
    return session.output("cat", f"{session.home}/opened", check=False)


def wait_until_opened(session, what):
    wait_for(lambda: what in opened(session), f"{what} to be opened")


def test_the_location_fixes_change_what_they_say(app):
    session = app.session

    app.click("Location check")
    app.wait_for_text("4 things can give away your location")
    assert app.sees("Asia/Tokyo is in Japan.") and app.sees("2 more need a click")

    app.click("Fix all 2")
    app.wait_for_text("Europe/Berlin matches Germany.")
    assert session.machine.output("timedatectl show --value --property=Timezone") == "Europe/Berlin"
    assert app.sees("2 things can give away your location") and not app.sees("Fix all")

    app.click("Open…", near="Set to France.")
    wait_until_opened(session, "region")
    # As the desktop's own settings keep the user's choice.
    session.run("mkdir -p ~/.config && echo LANG=de_DE.UTF-8 >~/.config/locale.conf")
    app.click("Check Again")
    app.wait_for_text("Matches Germany.")

    app.call("tunnel.bypass", rules=["gmail.com"])
    app.click("Review…")
    app.wait_for_text("Servers outside the VPN")
    app.click("Connection")
    assert app.control("Always VPN")["checked"]
    app.close()


def test_the_browser_check_opens_only_a_page_that_the_node_serves(app, node):
    app.open()
    app.click("Location check")
    app.click("Check in your browser")
    app.wait_for_text("berlin doesn't serve its leak-check page. Its owner can turn the page on")
    assert "http://" not in opened(app.session)

    address = node.serve_check_page("DE", "Europe/Berlin")
    laptop = app.session.machine
    wait_for(lambda: laptop.succeeds("curl", "-sf", "-m2", f"http://{address}/"), "the page through the VPN")
    app.click("Check in your browser")
    wait_until_opened(app.session, f"http://{address}/")
    app.wait_until_gone("doesn't serve its leak-check page")
