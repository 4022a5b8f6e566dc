"""`klv-node init` on rented servers."""

import json
import socket

import pytest

from lab.disk import Disk
from lab.node_install import PROGRAM, SERVICES, init_command, install_node, service_starts, upload_node

UNITS = [*SERVICES, "klv-cert.timer"]


def run_again(server, *options):
    """What `init` prints, and which services it has restarted."""
    before = service_starts(server)
    description = json.loads(server.output(*init_command(server, *options)))
    return description, [unit for unit, start in service_starts(server).items() if start != before[unit]]


def pin_on_the_wire(server):
    return server.lab.site.host.output(
        f"openssl s_client -connect {server.address}:443 | openssl x509 -pubkey -noout"
        " | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64"
    )


@pytest.fixture(scope="module")
def node(lab):
    server = lab.server("node")
    install_node(server)
    return server


def test_a_fresh_server_gets_its_sandboxed_units_and_a_second_run_changes_nothing(lab):
    server = lab.server("fresh")
    upload_node(server)
    line = server.run(*init_command(server, "--country", "DE")).stdout
    before = service_starts(server)

    description = json.loads(line)
    assert " ".join(description) == "node_key wg_key endpoints tls_pin tls_server_name country time_zone obfuscation"
    assert description["wg_key"] == server.output("wg pubkey </var/lib/kalvoren/wg.key")
    assert description["endpoints"] == [f"{server.address}:51821", f"{server.address}:443"]
    assert description["tls_pin"] == pin_on_the_wire(server)
    assert (description["country"], description["time_zone"]) == ("DE", None)
    assert description["obfuscation"] == server.read("/etc/kalvoren/obfs.conf")

    assert server.output("systemctl", "is-active", *UNITS).split() == ["active"] * 3
    assert server.output("systemd-analyze", "verify", *UNITS, "klv-cert.service") == ""
    fronts, agent = (server.read(f"/proc/{server.unit_property(unit, 'MainPID')}/status") for unit in SERVICES)
    assert "Uid:\t0" not in fronts and "CapEff:\t0000000000000400" in fronts
    assert "CapEff:\t0000000000003000" in agent
    assert server.output("find /etc/kalvoren /var/lib/kalvoren -type f -perm /077") == "/etc/kalvoren/tls.crt"

    assert server.run(*init_command(server, "--country", "DE")).stdout == line
    assert service_starts(server) == before


def test_a_change_restarts_only_the_service_that_reads_it(node):
    first, _ = run_again(node)
    node.write("/tmp/same.conf", "# reordered\n" + "\n".join(reversed(first["obfuscation"].replace(" ", "").split())))
    assert run_again(node, "--obfs-file", "/tmp/same.conf") == (first, [])

    node.run("klv-node gen-obfs >/tmp/other.conf")
    second, restarted = run_again(node, "--obfs-file", "/tmp/other.conf")
    assert (second["obfuscation"], restarted) == (node.read("/tmp/other.conf"), ["klv-node.service"])
    assert run_again(node, "--time-zone", "Europe/Berlin")[1] == ["klv-agent.service"]

    node.run("rm /var/lib/kalvoren/node.key")
    rekeyed, restarted = run_again(node, "--time-zone", "Europe/Berlin")
    assert (rekeyed["node_key"] != first["node_key"], restarted) == (True, ["klv-agent.service"])

    units = [f"/etc/systemd/system/{unit}" for unit in SERVICES]
    node.run("; ".join(f"echo '# edited' >>{unit}" for unit in units))
    assert run_again(node, "--time-zone", "Europe/Berlin")[1] == ["klv-agent.service"]
    assert ["# edited" in node.read(unit) for unit in units] == [True, False]

    node.run("rm /etc/kalvoren/tls.key && date +%s >/etc/kalvoren/tls.crt.issued")
    third, restarted = run_again(node)
    assert restarted == SERVICES
    assert first["tls_pin"] != third["tls_pin"] == pin_on_the_wire(node)
    assert not node.path("/etc/kalvoren/tls.crt.issued").exists()


@pytest.mark.parametrize(
    ("options", "sentence"),
    [
        (["--obfs-file", "/tmp/junk.conf"], "/tmp/junk.conf: "),
        (["--obfs-file", "/tmp/comments.conf"], "/tmp/comments.conf has no params"),
        (["--udp-port", "4000"], "serves UDP on port 51821, not 4000"),
        (["--tls-port", "8443"], "serves TLS on port 443, not 8443"),
        (["--wg-port", "4001"], "serves WireGuard on port 51820, not 4001"),
        (["--country", "DE\nendpoints = evil.example:443"], "control characters"),
        (["--binary", "/bin/true\nExecStartPre=/bin/evil"], "control characters"),
    ],
)
def test_a_refused_run_leaves_the_node_as_it_was(node, options, sentence):
    node.write("/tmp/junk.conf", "Jc = many\n")
    node.write("/tmp/comments.conf", "# nothing\n\n")
    files = "find /etc/kalvoren /var/lib/kalvoren /etc/systemd/system -type f -exec sha256sum {} +"
    before = node.output(files), service_starts(node)

    result = node.run(*init_command(node, *options), check=False)
    assert (result.returncode, result.stdout) == (1, "") and sentence in result.stderr
    assert (node.output(files), service_starts(node)) == before


def test_a_full_disk_is_named_by_the_file_that_did_not_fit(node):
    disk = Disk(node, "/etc/kalvoren", "/var/lib/kalvoren")
    node.run("klv-node gen-obfs >/tmp/other.conf")
    for step, options, file in [
        ("true", [], "/var/lib/kalvoren/self.conf"),
        ("true", ["--obfs-file", "/tmp/other.conf"], "/etc/kalvoren/obfs.conf"),
        ("rm /var/lib/kalvoren/node.key", [], "/var/lib/kalvoren/node.key"),
    ]:
        node.run(step)
        disk.fill()
        result = node.run(*init_command(node, *options), check=False)
        assert (result.returncode, result.stdout) == (1, "")
        assert result.stderr == f"Error: write {file}\n\nCaused by:\n    No space left on device\n"
    disk.free()
    assert run_again(node)[1] == ["klv-agent.service"]


def test_a_failed_run_is_finished_by_the_next(lab):
    server = lab.server("rough")
    upload_node(server)

    server.run("mv /usr/sbin/iptables-restore /root")
    assert "iptables-restore is missing" in server.run(*init_command(server), check=False).stderr
    server.run("mv /root/iptables-restore /usr/sbin")

    with server.network(), socket.create_server(("0.0.0.0", 443)):
        assert "another program on this server uses TCP port 443" in server.run(*init_command(server), check=False).stderr

    for tool, step in [("wg", "set"), ("systemctl", "enable")]:
        server.write(f"/usr/local/bin/{tool}", f'#!/bin/sh\n[ "$1" != {step} ] && exec /usr/bin/{tool} "$@"\n', 0o755)
        assert f"Error: {tool} {step}" in server.run(*init_command(server), check=False).stderr
        server.run(f"rm /usr/local/bin/{tool}")

    assert install_node(server)["wg_key"] == server.output("wg pubkey </var/lib/kalvoren/wg.key")
    assert server.output("wg show klv0 listen-port") == "51820"


def test_systemd_reads_awkward_paths_as_they_were_given(lab):
    server = lab.server("awkward")
    program, state, etc = "/opt/100% $HOME/klv-node", "/srv/it's ${a} %n", '/srv/"b" \\n $$'
    upload_node(server, program)
    description = install_node(server, "--binary", program, "--state", state, "--etc", etc, "--tls-port", "8443")
    assert description["endpoints"][1] == f"tls://{server.address}:8443"

    agent = server.read(f"/proc/{server.unit_property('klv-agent', 'MainPID')}/cmdline").split("\0")
    assert agent[2:6] == ["--state", state, "--etc", etc]

    server.run("systemctl disable --now klv-cert.timer")
    assert server.output(PROGRAM, "cert", "--install", "--domain", "node.example", "--etc", etc) == ""
    assert server.succeeds("systemctl is-active klv-cert.timer")
    server.write(f"{etc}/tls.crt.issued", server.output("date +%s"))
    server.run("systemctl start klv-cert.service")
