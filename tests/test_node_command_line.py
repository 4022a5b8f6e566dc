"""What klv-node prints, writes and exits with."""

import base64
import hashlib

import pytest


@pytest.fixture(scope="module")
def host(lab):
    return lab.host("server")


def klv_node(host, line):
    return host.run(f"exec klv-node {line}", check=False)


def test_it_is_one_static_file(host):
    assert host.output("install -D /opt/build/bin/klv-node /run/bare/klv-node && chroot /run/bare /klv-node gen-obfs")


def test_help_goes_where_it_is_expected(host):
    bare = klv_node(host, "")
    assert (bare.returncode, bare.stdout) == (2, "") and bare.stderr.startswith("Kalvoren node")
    for line, text in [("--help", bare.stderr), ("help serve", "PARAMS_DIR"), ("agent help import", "SOURCE")]:
        asked = klv_node(host, line)
        assert asked.returncode == 0 and text in asked.stdout, line


def test_a_usage_error_is_status_2(host):
    for line in [
        "nothing",
        "help nothing",
        "gen-obfs gen-obfs",
        "gen-obfs gen-cert --name a --dir /run/unwanted",
        "gen-cert --name a",
        r"gen-cert --name $(printf '\377') --dir /run/unwanted",
        "serve --params p --tls-cert c",
        "serve --params p --tls-key k",
        "serve --params p --check-listen 127.0.0.1:80 --exit-ip a --exit-country b",
        "serve --params p --tls-listen localhost:443",
        "agent --wg-port 65536",
    ]:
        result = klv_node(host, line)
        assert (result.returncode, result.stdout) == (2, "") and "Usage: klv-node" in result.stderr, line


def test_a_failure_is_status_1_with_its_cause(host):
    result = klv_node(host, "serve --params /none")
    assert result.returncode == 1
    assert result.stderr == "Error: read /none\n\nCaused by:\n    No such file or directory\n"

    host.run("klv-node gen-obfs > /run/p && klv-node gen-cert --name a --dir /run")
    files = "--params /run/p --tls-cert /run/tls.crt --tls-key /run/tls.key"
    result = klv_node(host, f"serve {files} --tls-listen 9.9.9.9:1")
    assert result.returncode == 1 and result.stderr.startswith("Error: bind tcp 9.9.9.9:1\n")
    assert klv_node(host, "gen-obfs > /dev/full").returncode == 1


@pytest.mark.parametrize("name, entry", [("node.example", "DNS:node.example"), ("192.0.2.7", "IP Address:192.0.2.7")])
def test_gen_cert_prints_the_keys_pin_and_keeps_the_key_private(host, name, entry):
    pin = host.output(f"umask 0; klv-node gen-cert --name {name} --dir /run/new/tls")
    key = host.run("openssl pkey -in /run/new/tls/tls.key -pubout -outform DER", input=b"").stdout
    assert pin == base64.b64encode(hashlib.sha256(key).digest()).decode()
    assert host.output("stat -c %a /run/new/tls/tls.key") == "600"
    assert entry in host.output("openssl x509 -in /run/new/tls/tls.crt -noout -ext subjectAltName")
