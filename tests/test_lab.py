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
import glob
from lab import Lab
with Lab() as lab:
    host = lab.host("doomed")
    host.run("ip link add wg0 type wireguard")
    pids = [host.pid, host.spawn("sleep", 600).pid, lab.server("doomed-server").pid]
    cgroups = glob.glob(f"/sys/fs/cgroup/{lab.folder.name}*") + glob.glob(f"/sys/fs/cgroup/*/{lab.folder.name}*")
    print(lab.folder, *cgroups, *(f"/proc/{pid}" for pid in pids), flush=True)
    input()
"""
    pipes = {"stdin": subprocess.PIPE, "stdout": subprocess.PIPE}
    with subprocess.Popen([sys.executable, "-Bc", script], cwd=BUILD.parent, text=True, **pipes) as test:
        traces = [Path(word) for word in test.stdout.readline().split()]
        assert traces and all(trace.exists() for trace in traces)
        test.kill()
    wait_for(lambda: not any(trace.exists() for trace in traces), "the lab to go")


def test_a_server_admits_root_by_key_and_a_reboot_keeps_only_its_disk(lab):
    server, laptop = lab.server("rented"), lab.lan("cafe").host("admin")
    server.run("touch /etc/kept /run/lost && iptables -N LOST && ip link add wg0 type wireguard")
    server.reboot()

    ssh = ["ssh", "-i", lab.ssh_key.path, "-oStrictHostKeyChecking=no", "-oUserKnownHostsFile=/dev/null"]
    assert laptop.output(*ssh, f"root@{server.address}", "ls /etc/kept") == "/etc/kept"
    assert not any(map(server.succeeds, ["ls /run/lost", "iptables -S LOST", "ip link show wg0"]))
    server.add_user("bob", "secret", groups=["sudo"])
    assert server.output("sudo -S id -un", user="bob", input="secret\n") == "root"


def test_a_host_with_systemd_has_this_machines_programs(lab):
    desktop, office = lab.systemd_host("desktop"), lab.lan("office")
    office.attach(desktop)
    assert desktop.output(f"systemd-run --quiet --pipe dig +short {lab.site.name}") == lab.site.address
