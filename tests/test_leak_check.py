"""The leak-check page in a real browser."""

import socket
import socketserver
import struct

import pytest

from lab import wait_for
from lab.browser import Browser
from lab.serving import UdpServer, serving

SUMMARY = "document.getElementById('summary')?.textContent"
ROWS = "[...document.querySelectorAll('.row')].map(row => [row.classList[1], ...row.innerText.split('\\n')])"


class Stun(socketserver.BaseRequestHandler):
    """Answers a binding request with the address that it came from."""

    def handle(self):
        request, server = self.request
        cookie = request[4:8]
        address, port = self.client_address
        masked = bytes(a ^ b for a, b in zip(port.to_bytes(2) + socket.inet_aton(address), cookie[:2] + cookie))
        attribute = struct.pack("!HHH", 0x0020, 8, 1) + masked
        server.sendto(struct.pack("!HH", 0x0101, len(attribute)) + request[4:20] + attribute, self.client_address)


@pytest.fixture(scope="module")
def node(lab):
    host = lab.host("node")
    host.run("klv-node gen-obfs > /run/obfs.conf")
    lab.own(serving(host, UdpServer, (host.address, 3478), Stun, None))
    lab.dns.records["stun.cloudflare.com"] = [host.address]
    return host


@pytest.fixture(scope="module")
def home(lab):
    return lab.lan()


def serve(node, exit_ip):
    exit_options = f"--exit-ip {exit_ip} --exit-country de --exit-timezone Europe/Berlin"
    return node.spawn(f"exec klv-node serve --params /run/obfs.conf --check-listen 0.0.0.0:80 {exit_options}")


def verdict(node, home, exit_ip, time_zone, languages):
    with serve(node, exit_ip) as server, Browser(home.host("laptop"), time_zone, languages) as browser:
        server.wait_for_log("leak check page")
        browser.open(f"http://{node.address}/")
        wait_for(lambda: browser.evaluate(SUMMARY) not in (None, "Checking…"), "the page's summary")
        assert not browser.script_errors
        return browser.evaluate(SUMMARY), {title: (status, detail) for status, title, detail in browser.evaluate(ROWS)}


def test_a_browser_that_fits_the_exit_passes(node, home):
    summary, rows = verdict(node, home, home.address, "Europe/Berlin", "de-DE,en")
    assert summary == "This browser looks like it is in Germany."
    assert list(rows) == ["Time zone", "Languages", "Precise location", "WebRTC", "IP address"]
    assert rows["WebRTC"] == ("ok", f"Shows {home.address}, the exit.")
    assert rows["IP address"] == ("ok", f"{home.address} in Germany: every site sees this one.")


def test_each_leak_is_named(node, home):
    summary, rows = verdict(node, home, node.address, "Asia/Tokyo", "ja-JP,en")
    assert summary == "3 things in this browser give away a location other than Germany."
    assert rows["Time zone"][1].startswith("Asia/Tokyo (GMT+09:00) — the exit is in Germany (Europe/Berlin, GMT+0")
    assert rows["Languages"] == ("bad", "ja-JP point to Japan. Remove them in the browser's language settings.")
    assert rows["WebRTC"] == ("bad", f"Shows {home.address} instead of {node.address}.")


def test_the_fronts_run_on_when_the_pages_port_is_taken(node):
    with node.network():
        taken = socket.create_server(("", 80))
    with taken, serve(node, node.address) as server:
        server.wait_for_log("leak check page off: Address already in use")
        server.wait_for_log("udp front up")
        assert server.running
