"""`klv-node cert` against a real ACME authority, through the running TLS front."""

import json
import time

import pytest

from lab import wait_for
from lab.acme import Authority
from lab.bare_tunnel import BareTunnel
from lab.disk import Disk
from lab.network import Network
from lab.node_install import add_node, wait_for_node

ETC = "/etc/kalvoren"
SIXTY_DAYS = 60 * 24 * 60 * 60


@pytest.fixture(scope="module")
def authority(lab):
    return Authority(lab)


class CertifiedNode:
    def __init__(self, lab, authority, name):
        self.server = lab.server(name)
        self.network = Network.create(lab.host(f"{name}-owner"))
        self.description = add_node(self.server, self.network)
        self.domain = self.description["tls_server_name"]
        self.environment = {"KLV_ACME_DIRECTORY": authority.directory, "SSL_CERT_FILE": "/root/authority.crt"}
        self.server.write("/root/authority.crt", authority.https_certificate)
        self.server.write("/root/issuer.crt", authority.root)
        lab.dns.records[self.domain] = [self.server.address]

    def cert(self, *options, **environment):
        command = ["klv-node", "cert", "--domain", self.domain, *options]
        return self.server.run(*command, env=self.environment | environment, check=False)

    def files(self):
        return {file.name: file.read_bytes() for file in self.server.path(ETC).iterdir() if file.is_file()}

    def is_trusted(self):
        wait_for_node(self.server)
        trust = ["--cacert", "/root/issuer.crt", "--pinnedpubkey", f"sha256//{self.description['tls_pin']}"]
        return self.server.succeeds("curl", *trust, f"https://{self.domain}/")


@pytest.fixture
def node(lab, authority):
    return CertifiedNode(lab, authority, f"node{len(lab.machines)}")


def test_the_daily_unit_gets_a_trusted_certificate_for_the_same_key_and_renews_it_when_due(node):
    server, self_signed = node.server, node.files()["tls.crt"]
    assert not node.is_trusted()
    server.run("systemctl", "set-environment", *(f"{name}={value}" for name, value in node.environment.items()))
    server.run("systemctl start klv-cert.service")
    assert node.is_trusted()
    node.network.sync()
    with BareTunnel(node.network.host, node.network.config(), "tls"):
        assert wait_for(node.network.host.seen_as) == server.address
    assert server.output("ls /run/kalvoren/acme") == ""
    assert server.output(f"stat -c %a {ETC}/acme-account.json") == "600"

    server.write(f"{ETC}/tls.crt.issued", f" {int(time.time()) - SIXTY_DAYS + 600}\n")
    issued = node.files()
    assert list(json.loads(issued["acme-account.json"])) == ["id", "key_pkcs8", "directory"]
    assert "certificate is fresh; nothing to do" in node.cert().stdout
    assert node.files() == issued

    # A new account has no valid authorization that the authority could reuse, so it must validate again.
    refuse = "INPUT -p tcp --dport 443 -j REJECT --reject-with tcp-reset"
    server.run(f"rm {ETC}/acme-account.json && iptables -I {refuse}")
    assert f"Failed to connect to {server.address}:443" in node.cert("--force").stderr
    server.run(f"iptables -D {refuse}")
    kept = node.files()
    assert {name for name in kept if kept[name] != issued[name]} == {"acme-account.json"}
    assert server.output("ls /run/kalvoren/acme") == "" and node.is_trusted()
    issued = kept

    server.write(f"{ETC}/tls.crt.issued", str(int(time.time()) - SIXTY_DAYS))
    disk, due = Disk(server, ETC), node.files()
    disk.fill()
    assert node.cert().stderr.startswith(f"Error: write {ETC}/tls.crt\n") and node.files() == due
    disk.free()
    assert "systemctl restart absent.service failed" in node.cert("--restart", "absent.service").stderr
    renewed = node.files()
    assert {name for name in renewed if renewed[name] != issued[name]} == {"tls.crt", "tls.crt.issued"}
    assert renewed["tls.crt.selfsigned"] == self_signed


def test_staging_and_every_failure_leave_the_old_certificate(lab, node):
    server, before = node.server, node.files()

    def assert_fails_with(sentence, *options, **environment):
        result = node.cert(*options, **environment)
        assert result.returncode == 1 and sentence in result.stderr

    assert_fails_with("certificate verify failed", SSL_CERT_FILE="/root/issuer.crt")
    lab.dns.records["alias.example"] = lab.dns.records["authority.example"]
    assert_fails_with("certificate verify failed", KLV_ACME_DIRECTORY="https://alias.example/dir")

    server.run(f"ln -s acme-account.json {ETC}/acme-account.json")
    assert_fails_with(f"read {ETC}/acme-account.json")
    server.run(f"test -L {ETC}/acme-account.json && rm {ETC}/acme-account.json")

    server.run("iptables -A INPUT -p tcp --dport 443 -j REJECT --reject-with tcp-reset")
    assert_fails_with(f"Failed to connect to {server.address}:443", "--staging")
    assert server.output("ls /run/kalvoren/acme") == ""
    server.run("iptables -F INPUT")

    assert f"staging certificate issued for {node.domain} (not installed)" in node.cert("--staging").stdout
    assert node.files().keys() - before.keys() == {"acme-account-staging.json"}
    assert node.files()["tls.crt"] == before["tls.crt"]

    disk, kept = Disk(server, ETC), node.files()
    disk.fill()
    assert_fails_with(f"Error: write {ETC}/acme-account.json\n")
    assert node.files() == kept
    disk.free()

    server.run(f"klv-node gen-cert --name other.example --dir /tmp/other && cp /tmp/other/tls.key {ETC}")
    assert_fails_with("the issued certificate is not for this node's key; keeping the old one")
    assert node.files()["tls.crt"] == before["tls.crt"] and "tls.crt.issued" not in node.files()
