"""The lab itself: the other tests' verdicts are only as good as it is."""

import subprocess
import sys
from pathlib import Path

from lab import BUILD, wait_for


def test_a_lan_is_behind_nat_and_its_uplink_can_be_watched(lab):
    home = lab.lan()
    laptop = home.host("laptop")
    with laptop.capture() as capture:
        assert laptop.fetch(f"http://{lab.site.name}/") == home.address
        assert laptop.fetch(lab.site.url6) == laptop.address6

    assert not lab.site.host.pings(laptop.address)
    assert b"whoami" in capture.packets(outgoing=True, destination="1.1.1.1", destination_port=53)[0].payload
    assert any(packet.payload.startswith(b"GET /") for packet in capture.packets(source=laptop.address6))
    assert laptop.output(f"dig +short @{home.gateway} {lab.site.name}") == lab.site.address
    assert laptop.output(f"curl -s {lab.site.url}bytes/200000 | sha256sum").startswith(lab.site.sha256_of_bytes(200000))


def test_hosts_keep_their_files_and_wireguard_interfaces_to_themselves(lab):
    for port, host in enumerate([lab.host("one"), lab.host("two")], start=5000):
        host.run("test ! -e /etc/lab-mark && touch /etc/lab-mark")
        host.run("ls", "/opt/build", user=host.add_user("alice"))
        host.run(f"ip link add wg0 type wireguard && wg set wg0 listen-port {port}")
        assert host.output("wg show wg0 listen-port") == str(port)
    assert not Path("/etc/lab-mark").exists()


def test_nothing_outlives_a_killed_test():
    script = """
from lab import Lab
with Lab() as lab:
    host = lab.host("doomed")
    host.run("ip link add wg0 type wireguard")
    print(lab.folder, f"/proc/{host.pid}", f"/proc/{host.spawn('sleep', 600).pid}", flush=True)
    input()
"""
    pipes = {"stdin": subprocess.PIPE, "stdout": subprocess.PIPE}
    with subprocess.Popen([sys.executable, "-Bc", script], cwd=BUILD.parent, text=True, **pipes) as test:
        traces = [Path(word) for word in test.stdout.readline().split()]
        assert traces and all(trace.exists() for trace in traces)
        test.kill()
    wait_for(lambda: not any(trace.exists() for trace in traces), "the lab to go")
