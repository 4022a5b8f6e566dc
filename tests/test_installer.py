"""The installer against real sshd: through jump hosts and the user's SSH configuration, ending what it starts."""

import pytest

from lab import wait_for
from lab.desktop import Session
from lab.network import Refused
from lab.waiting import PATIENCE

PASSWORD = "it's $ecret"
HANG = "sleep 1000"


def refused(sentence):
    return pytest.raises(Refused, match=sentence)


def sudo_user(server):
    server.add_user("admin", PASSWORD)
    server.write("/etc/sudoers.d/admin", "admin ALL=(ALL) NOPASSWD: ALL\n", 0o440)


def hangs(server):
    return server.succeeds(f"pgrep --euid 0 --full 'slee[p] {HANG.split()[1]}'")


def left_in_tmp(server):
    return server.output("ls /tmp | grep ^klv-node", check=False)


@pytest.fixture(scope="module")
def ann(lab):
    """The owner of a network, with the app's model running."""
    ann = Session(lab.lan().host("ann"), "ann")
    ann.key = ann.install_ssh_key()
    ann.app = ann.drive()
    ann.app.call("net.create", name="Home", device="ann")
    return ann


@pytest.fixture
def ssh_config(ann):
    """Writes the user's ~/.ssh/config, and takes it away afterwards."""
    yield lambda text: ann.run("tee", f"{ann.home}/.ssh/config", input=text)
    ann.run("rm", "-f", f"{ann.home}/.ssh/config", f"{ann.home}/.ssh/known_hosts")


def host_key(ann, host):
    return ann.app.call("net.host_key", host=host)


def own_key(server, kind="ed25519"):
    return " ".join(server.read(f"/etc/ssh/ssh_host_{kind}_key.pub").split()[:2])


def test_a_server_behind_a_jump_host_is_confirmed_and_installed_by_address_and_by_alias(lab, ann, ssh_config):
    jump, hidden = lab.server("jump"), lab.server("hidden")
    hidden.run(f"iptables -I INPUT -p tcp --dport 22 ! -s {jump.address} -j REJECT")
    ann.run(f"ssh-keyscan -t ed25519 {jump.address} >>~/.ssh/known_hosts 2>/dev/null")
    ssh_config(
        f"Host {jump.address}\n  IdentityFile {ann.key}\n"
        f"Host {hidden.address}\n  ProxyJump root@{jump.address}\n"
        f"Host box\n  HostName {hidden.address}\n  ProxyJump root@{jump.address}\n"
    )
    # The control: nothing reaches the server but through the jump host, which plain ssh takes.
    assert ann.run("ssh-keyscan", "-T", "3", hidden.address, check=False).stdout == ""
    ann.run("ssh", "-i", ann.key, "-o", "StrictHostKeyChecking=accept-new", f"root@{hidden.address}", "true")

    for typed in hidden.address, "box":
        assert host_key(ann, typed) == f"{hidden.address} {own_key(hidden)}"

    other = f"{hidden.address} {own_key(jump)}"
    with refused(r"^The server's host key changed since you confirmed it\. Stopped for safety\.$"):
        ann.app.call("net.add_server", host="box", host_key=other, name="hidden", key=ann.key)
    assert not hidden.succeeds("test -e /usr/local/bin/klv-node")

    ann.app.call("net.add_server", host="box", host_key=host_key(ann, "box"), name="hidden", key=ann.key)
    ann.app.wait_until_served(hidden)
    described = hidden.read("/var/lib/kalvoren/self.conf")
    assert hidden.address in described and "box" not in described


def test_the_key_is_read_with_the_configurations_host_key_algorithms(lab, ann, ssh_config):
    server = lab.server("ecdsa")
    assert host_key(ann, server.address) == f"{server.address} {own_key(server)}"
    ssh_config(f"Host {server.address}\n  HostKeyAlgorithms ecdsa-sha2-nistp256\n")
    confirmed = host_key(ann, server.address)
    assert confirmed == f"{server.address} {own_key(server, 'ecdsa')}"
    ann.app.call("net.add_server", host=server.address, host_key=confirmed, name="ecdsa", key=ann.key)
    ann.app.wait_until_served(server)


@pytest.mark.parametrize("login", ["admin", "root"])
def test_a_hung_set_up_is_ended_on_the_server_and_holds_the_lock_until_then(lab, ann, login):
    server = lab.server(f"hung-{login}")
    sudo_user(server)
    server.add_user("plain")
    # Set-up checks its firewall tool first, and sudo's path takes this one.
    server.write("/usr/local/sbin/iptables-restore", f"#!/bin/sh\n{HANG}\n", 0o755)
    fields = dict(host=server.address, host_key=host_key(ann, server.address), name=server.name)
    fields |= dict(user="admin", password=PASSWORD) if login == "admin" else dict(key=ann.key)
    # Anyone could hold the lock where it used to be.
    server.spawn("flock", "/run/lock/klv-node.install", *HANG.split(), user="plain")

    hanging = ann.app.start("net.add_server", **fields)
    wait_for(lambda: server.succeeds("pgrep --exact klv-node") and hangs(server), "the set-up to hang")
    assert left_in_tmp(server) == ""
    with ann.drive() as other:
        with refused(r"^Another installation is still running on this server\. Try again once it has ended\.$"):
            other.call("net.add_server", **fields)

    ann.app.call("clock.skip", seconds=300)
    with refused(r"^Setting up the node ran out of time after 300 seconds and was stopped\.$"):
        hanging.result(PATIENCE)
    assert not server.succeeds("pgrep --exact klv-node") and not server.succeeds("pgrep --full 'iptables-restor[e]'")
    assert not hangs(server)
    assert left_in_tmp(server) == ""
    wait_for(lambda: not server.succeeds("pgrep --full 'sshd: (admin|root)'"), "the sessions to end")

    server.run("rm /usr/local/sbin/iptables-restore")
    ann.app.call("net.add_server", **fields)
    ann.app.wait_until_served(server)
    assert server.succeeds("flock -n /var/lib/kalvoren/init.lock true")
    assert not server.succeeds("flock -n /var/lib/kalvoren/init.lock true", user="plain")


def test_the_server_gets_nothing_of_the_apps_environment_or_the_configurations(lab, ann, ssh_config):
    server = lab.server("environment")
    sudo_user(server)
    server.run("sed -i 's/^AcceptEnv.*/AcceptEnv */' /etc/ssh/sshd_config && systemctl restart ssh")
    server.run("install -m 0666 /dev/null /run/environments")
    for home in "/root", "/home/admin":
        server.run(f"mkdir -p {home}/.ssh && echo '{{ echo ---; env; }} >>/run/environments' >{home}/.ssh/rc")
    ssh_config("Host *\n  SendEnv *\n  SetEnv KLV_SET=from-the-configuration\n  GSSAPIDelegateCredentials yes\n")
    fields = dict(host=server.address, host_key=host_key(ann, server.address), name=server.name)

    ann.app.quit()
    ann.env["KLV_TOKEN"] = "from-the-app"
    ann.app = ann.drive()
    try:
        ann.app.call("net.add_server", **fields, user="admin", password=PASSWORD)
        # The control: plain ssh with the same configuration and variables sends them all.
        ann.run("ssh", "-i", ann.key, "-o", "StrictHostKeyChecking=no", f"root@{server.address}", "true")
    finally:
        del ann.env["KLV_TOKEN"]
        ann.app.quit()
        ann.app = ann.drive()
    *installing, control = server.read("/run/environments").split("---\n")[1:]
    assert len(installing) > 3
    leaks = "KLV_TOKEN=from-the-app", "KLV_SET=from-the-configuration", "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="
    for leak in leaks:
        assert leak in control and not any(leak in session for session in installing), leak
    assert not any(PASSWORD in session for session in installing)


def test_what_a_server_prints_is_one_short_line(lab, ann):
    server = lab.server("printing")
    fields = dict(host=server.address, host_key=host_key(ann, server.address), key=ann.key)
    long, many_lines, separated = r"printf '%.0sx' $(seq 100000)", "seq 3000", r"printf 'arm\342\200\250x86_64'"
    for machine in long, many_lines, separated:
        # Logging in runs uname too, for the message of the day.
        uname = f'#!/bin/sh\n[ "$*" = -m ] || exec /usr/bin/uname "$@"\n{machine}\n'
        server.write("/usr/local/sbin/uname", uname, 0o755)
        with pytest.raises(Refused) as failure:
            ann.app.call("net.add_server", **fields)
        sentence = str(failure.value)
        assert sentence.startswith("The server is ")
        assert sentence.endswith("; this build ships klv-node for x86_64 only.")
        assert len(sentence) < 120 and not any(c in sentence for c in "\n\r\u2028\u2029"), machine


def test_a_name_that_does_not_resolve_and_an_alias_that_the_form_cannot_read_say_so(lab, ann, ssh_config):
    server = lab.server("named")
    ssh_config(f"Match originalhost matched\n  HostName {server.address}\nHost wild*\n  HostName {server.address}\n")
    with refused(r"^nowhere\.example doesn't resolve to an address\."):
        host_key(ann, "nowhere.example")
    for alias in "matched", "wildcard":
        with refused(rf"^{alias} is an alias that ~/\.ssh/config sets up in a way that this form can't read"):
            host_key(ann, alias)
    with refused(rf"^No SSH host key from {lab.site.address}:22\. Is SSH running there\?$"):
        host_key(ann, lab.site.address)


def test_an_upload_that_runs_out_of_time_or_a_killed_app_leave_nothing_behind(lab, ann):
    server = lab.server("killed")
    # The upload hangs on the server.
    server.write("/usr/local/sbin/cat", f"#!/bin/sh\n{HANG}\n", 0o755)
    fields = dict(host=server.address, host_key=host_key(ann, server.address), key=ann.key)
    sessions = f"ls -A {ann.env['XDG_RUNTIME_DIR']} | grep klv-ssh"

    hanging = ann.app.start("net.add_server", **fields)
    wait_for(lambda: hangs(server), "the upload to hang")
    ann.app.call("clock.skip", seconds=300)
    with refused(r"^Uploading klv-node ran out of time after 300 seconds and was stopped\.$"):
        hanging.result(PATIENCE)
    assert not hangs(server) and left_in_tmp(server) == ""

    ann.app.start("net.add_server", **fields)
    wait_for(lambda: hangs(server), "the upload to hang")
    ann.app.process.kill()
    # The control: what the run would leave.
    assert ann.output(sessions, check=False) != "" and left_in_tmp(server) != ""

    server.run("pkill --full 'slee[p] 1000'; rm /usr/local/sbin/cat")
    # Older than any installation takes, as it would be by the time anybody tried again.
    server.run("touch -d '-1 hour' /tmp/klv-node.*")
    ann.app = ann.drive()
    ann.app.call("net.state")
    assert ann.output(sessions, check=False) == ""
    ann.app.add_server(server, key=ann.key)
    assert left_in_tmp(server) == ""
