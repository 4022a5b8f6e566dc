"""The app's networks and its installer, with a real keyring, real sshd and rented servers."""

import itertools
import json
from types import SimpleNamespace

import pytest

from lab import wait_for
from lab.desktop import Session
from lab.network import Refused
from lab.waiting import PATIENCE

PASSWORD = "it's $ecret"

# Stands before ssh and scp: it records their command lines, and can make the import fail.
WRAPPER = """#!/bin/sh
echo "$0 $*" >>"$XDG_RUNTIME_DIR/commands"
case "$*" in *"agent import"*) [ -e /run/import-fails ] && echo "the line broke" >&2 && exit 255;; esac
exec "$0.real" "$@"
"""


class User(Session):
    """Someone whose app is running, on a machine of their own."""

    def __init__(self, lan, name):
        temporary = f"/run/session-{name}/tmp"
        super().__init__(lan.host(name), name, {"TMPDIR": temporary})
        self.run("mkdir", temporary)
        self.machine.run("chfn", "-f", name.title(), "-r", "101", name)
        self.app = self.drive()

    def restart(self):
        self.app.quit()
        self.app = self.drive()

    def join(self, link):
        self.app.call("net.show_add")
        return self.app.call("net.join", link=link, device=self.user)

    def invite(self, **terms):
        state = self.app.call("net.invite", **terms)
        assert state["delivered"]
        return state["link"]


def refused(sentence):
    return pytest.raises(Refused, match=sentence)


@pytest.fixture(scope="module")
def rig(lab):
    """Ann's network. She installed "one" as root by key, and "two" by password with sudo."""
    lan = lab.lan()
    one, two = lab.server("one"), lab.server("two")
    two.add_user("admin", PASSWORD)
    two.write("/etc/sudoers.d/admin", "admin ALL=(ALL) NOPASSWD: ALL\n", 0o440)
    ann = User(lan, "ann")
    for program in "/usr/bin/ssh", "/usr/bin/scp":
        ann.machine.run("mv", program, f"{program}.real")
        ann.machine.write(program, WRAPPER, 0o755)
    key = ann.install_ssh_key()
    created = ann.app.call("net.create", name="Home", device="ann")

    # The first server gets the log on a second try, although the network lists it by then.
    ann.machine.write("/run/import-fails", "")
    with refused("^the line broke$"):
        ann.app.add_server(one, key=key, country=" de ")
    ann.machine.run("rm", "/run/import-fails")
    ann.app.add_server(one, key=key, country=" de ")
    ann.app.add_server(two, user="admin", password=PASSWORD)

    state = ann.app.call("net.sync")
    assert (state["nodes"], state["zones"]) == (["one", "two"], ["Europe/Berlin", None])
    return SimpleNamespace(lan=lan, one=one, two=two, ann=ann, key=key, created=created)


def test_a_second_user_joins_connects_is_revoked_and_joins_again(rig):
    ann, bob = rig.ann, User(rig.lan, "bob")
    ann.app.call("net.set_name", name="desk", device="ann")
    first, second = ann.invite(), ann.invite()

    bob.lock_keyring()
    with refused("^Couldn't use the keychain"):
        bob.join(first)
    bob.unlock_keyring()
    joined = bob.join(first)
    assert joined["people"] == ["Owner", "Bob"]
    ann.app.call("clock.skip", seconds=300)
    assert ann.wait_for_notification("New device in Home") == "Bob · bob"

    bob.app.activate()
    bob.app.call("tunnel.connect")
    wait_for(lambda: bob.machine.seen_as() == rig.one.address, "the default exit")
    assert bob.output("getent", "ahostsv4", "desk.internal").split()[0] == rig.created["ip"]
    bob.app.call("net.use", node="two")
    wait_for(lambda: bob.machine.seen_as() == rig.two.address, "the chosen exit")

    device_key = bob.secret(f"device.{joined['id']}")
    with refused("^Home is already on this computer.$"):
        bob.join(second)
    assert bob.secret(f"device.{joined['id']}") == device_key

    ann.app.call("net.revoke", device="bob")
    wait_for(lambda: bob.machine.seen_as() is None, "the servers to drop the device")
    bob.app.call("tunnel.disconnect")
    bob.app.tunnel(status="disconnected")
    assert bob.join(second)["networks"] == ["Home"]
    assert bob.output("ls", f"{bob.home}/.local/share/Kalvoren/networks/removed").startswith(joined["id"])
    bob.app.call("tunnel.connect")
    wait_for(lambda: bob.machine.seen_as() == rig.two.address, "the same exit with the new keys")
    # The lock refuses every connection until the tunnel is down.
    bob.app.call("tunnel.disconnect")
    bob.app.tunnel(status="disconnected")

    code = bob.app.call("net.request_admin")["admin_code"]
    ann.app.call("net.approve_admin", code=code, root=rig.created["phrase"])
    assert bob.app.call("net.sync")["role"] == "Admin"


def test_a_guests_network_appears_once_its_locked_keyring_opens(rig):
    guest = User(rig.lan, "gus")
    assert guest.join(rig.ann.invite(role="guest"))["role"] == "Guest"
    guest.lock_keyring()
    guest.restart()
    assert guest.app.call("net.state")["networks"] == []
    guest.unlock_keyring()
    guest.app.wait_for("net.state", networks=["Home"], role="Guest")


def test_a_revocation_survives_a_late_reply_and_a_restart_and_arrives_later(rig):
    ann, eve = rig.ann, User(rig.lan, "eve")
    eve.join(ann.invite())
    ann.app.call("net.sync")
    servers = rig.one, rig.two
    outage = "OUTPUT -p tcp --syn --dport 443 -j REJECT"

    # A quiet sync gets through to stopped agents, and after it nothing does.
    for server in servers:
        server.run("systemctl kill --signal=STOP klv-agent")
    quiet = ann.app.start("net.sync", quiet=True)
    wait_for(lambda: len(ann.machine.output("ss -Ht state established dport = :443").splitlines()) == 2, "the sync")
    ann.machine.run(f"iptables -A {outage}")
    saved = ann.app.call("net.revoke", device="eve")
    for server in servers:
        server.run("systemctl kill --signal=CONT klv-agent")
    assert (saved["pending"], saved["note"]) == (True, "Saved here; will sync when a node is reachable.")
    with refused("^Last sync failed: one: .*refused"):
        quiet.result()

    ann.restart()
    state = ann.app.call("net.state")
    assert state["pending"] and "eve" not in state["devices"]
    eve.app.call("net.sync")
    ann.machine.run(f"iptables -D {outage}")
    ann.app.call("clock.skip", seconds=300)
    ann.app.wait_for("net.state", pending=False)
    with refused("This computer is no longer in the network. Ask an admin to invite you again."):
        eve.app.call("net.sync")


def test_a_server_is_shared_adopted_and_unshared(rig):
    ann, cat = rig.ann, User(rig.lan, "cat")
    while cat.app.call("net.create", name="Club", device="cat")["subnet"] == rig.created["subnet"]:
        cat.app.call("net.remove")

    assert cat.app.call("net.adopt", link=ann.app.call("net.share", node="two")["share"])["nodes"] == ["two"]
    cat.app.wait_until_served(rig.two)
    cat.app.call("net.sync")
    with refused("^not the operator$"):
        cat.app.call("net.served", node="two")
    assert sorted(ann.app.call("net.served", node="two")) == ["Club", "Home"]

    ann.app.call("net.unshare", node="two", network="Club")
    with refused("."):
        cat.app.call("net.sync")


def test_a_changed_host_key_a_wrong_password_and_a_hanging_server_end_in_their_sentences(rig, lab):
    ann, server = rig.ann, lab.server("three")
    server.add_user("plain", PASSWORD)

    def install(**login):
        ann.app.call("net.add_server", host=server.address, host_key=host_key, name="three", **login)

    host_key = ann.app.call("net.host_key", host=server.address)
    with refused("^SSH refused the login"):
        install(user="plain", password="wrong")
    with refused("^plain needs passwordless sudo"):
        install(user="plain", password=PASSWORD)

    # The system trusts the new key, and the user has a connection open that any ssh may share.
    server.change_host_keys()
    ann.machine.write("/etc/ssh/ssh_known_hosts", ann.output("ssh-keyscan", server.address))
    sharing = "ControlMaster auto\nControlPath ~/.ssh/shared\nControlPersist yes\n"
    ann.run("tee", f"{ann.home}/.ssh/config", input=sharing)
    ann.run(f"ssh -i {rig.key} root@{server.address} true >/dev/null 2>&1")
    with refused("^The server's host key changed since you confirmed it"):
        install(key=rig.key)

    server.run("systemctl kill --kill-who=main --signal=STOP ssh")
    scan = ann.app.start("net.host_key", host=server.address)
    with refused("^Can't reach the server over SSH: .*timed out"):
        install(key=rig.key)
    with refused(f"^No SSH host key from {server.address}:22"):
        scan.result()

    assert ann.app.call("net.state")["nodes"] == ["one", "two"]
    assert ann.output("ls -A $TMPDIR") == ""
    assert not ann.machine.succeeds("pgrep", "--full", "klv-ssh-")
    assert not server.succeeds("test -e /usr/local/bin/klv-node")
    for machine in rig.one, rig.two, server:
        assert "klv" not in machine.output("ls /tmp | grep -v systemd-private", check=False)


def test_no_secret_is_in_a_file_a_log_or_a_command_line(rig):
    ann, created = rig.ann, rig.created
    ann.app.call("net.use")
    traces = {
        "files": ann.run("find ~ -type f ! -path '*/.ssh/*' -exec cat {} +").stdout,
        "commands": ann.output("cat $XDG_RUNTIME_DIR/commands"),
        "logs": json.dumps([machine.logs() for machine in (ann.machine, rig.one, rig.two)], ensure_ascii=False),
    }
    assert created["id"] in traces["files"] and created["id"] in traces["logs"] and "--operator" in traces["commands"]

    keys = [ann.secret(f"{kind}.{created['id']}") for kind in ("admin", "device", "wg")]
    word_runs = [" ".join(words) for words in zip(*(created["phrase"].split()[start:] for start in range(3)))]
    for secret, (place, text) in itertools.product([*keys, *word_runs, created["root_code"], PASSWORD], traces.items()):
        assert secret not in text, place


def sudo_user(server):
    server.add_user("admin", PASSWORD)
    server.write("/etc/sudoers.d/admin", "admin ALL=(ALL) NOPASSWD: ALL\n", 0o440)


def test_only_the_confirmed_key_is_trusted_and_the_server_is_lent_nothing(rig, lab):
    ann, server = rig.ann, lab.server("four")
    # Every session on the server notes whether the user's agent reached it.
    server.write("/root/.ssh/rc", 'echo "${SSH_AUTH_SOCK:-none}" >>/run/agents\n')

    def agents():
        return server.read("/run/agents").split()

    def ran_here():
        return ann.run("test", "-e", f"{ann.home}/ran", check=False).returncode == 0

    # The system vouches for whatever key the server has; the user forwards an agent that holds a key, and
    # runs a command here on every connection.
    ann.machine.write("/etc/ssh/real_key", ann.output("ssh-keyscan", "-t", "ed25519", server.address))
    ann.machine.write("/usr/local/bin/vouch", "#!/bin/sh\ncat /etc/ssh/real_key\n", 0o755)
    ann.machine.write("/etc/ssh/ssh_config", "Host *\n  KnownHostsCommand /usr/local/bin/vouch\n  VerifyHostKeyDNS yes\n")
    ann.run("tee", f"{ann.home}/.ssh/config", input="ForwardAgent yes\nPermitLocalCommand yes\nLocalCommand touch ~/ran\n")
    ann.env["SSH_AUTH_SOCK"] = f"{ann.env['XDG_RUNTIME_DIR']}/agent"
    agent = ann.spawn("ssh-agent", "-D", "-a", ann.env["SSH_AUTH_SOCK"])
    agent.wait_until(lambda: ann.run("ssh-add", f"{ann.home}/.ssh/lab", check=False).returncode == 0, "the agent")
    ann.restart()
    try:
        # A key of another server, as if someone stood in this one's place.
        other_key = ann.output("ssh-keyscan", "-t", "ed25519", rig.one.address).split(maxsplit=1)[1]
        with refused(r"^The server's host key changed since you confirmed it\. Stopped for safety\.$"):
            ann.app.call("net.add_server", host=server.address, host_key=f"{server.address} {other_key}", key=rig.key)
        assert not server.succeeds("test -e /run/agents")

        ann.app.add_server(server, key=rig.key)
        assert set(agents()) == {"none"} and not ran_here()
        # The same configuration lends the agent to any other connection.
        ann.run("ssh", "-i", rig.key, f"root@{server.address}", "true")
        assert agents()[-1].startswith("/tmp/ssh-") and ran_here()
    finally:
        ann.machine.run("rm", "/etc/ssh/ssh_config", f"{ann.home}/.ssh/config", f"{ann.home}/ran", check=False)
        agent.kill()
        del ann.env["SSH_AUTH_SOCK"]
        ann.restart()


def test_a_password_login_works_where_the_temporary_folder_is_noexec(rig, lab):
    ann, server = rig.ann, lab.server("five")
    sudo_user(server)
    ann.machine.run("mount", "-t", "tmpfs", "-o", "noexec,mode=1777", "tmpfs", ann.env["TMPDIR"])
    try:
        ann.app.add_server(server, user="admin", password=PASSWORD)
    finally:
        ann.machine.run("umount", ann.env["TMPDIR"])
    assert ann.output("ls -A $XDG_RUNTIME_DIR | grep klv-ssh", check=False) == ""


def test_a_step_that_runs_out_of_time_ends_on_the_server_too_and_what_it_prints_is_text(rig, lab):
    ann, server = rig.ann, lab.server("six")
    host_key = ann.app.call("net.host_key", host=server.address)
    fields = dict(host=server.address, host_key=host_key, name="six", key=rig.key)
    uname = "/usr/local/sbin/uname"

    def machine_type(script):
        # Logging in runs uname too, for the message of the day.
        server.write(uname, f'#!/bin/sh\n[ "$*" = -m ] || exec /usr/bin/uname "$@"\n{script}\n', 0o755)

    machine_type(r"printf '\033]0;owned\007\033[2J\033[31marm\342\200\256\033[0m64\r\n'")
    with refused(r"^The server is arm64; this build ships klv-node for x86_64 only\.$"):
        ann.app.call("net.add_server", **fields)

    machine_type("sleep 1000")
    hanging = ann.app.start("net.add_server", **fields)
    wait_for(lambda: server.succeeds("pgrep --full 'slee[p] 1000'"), "uname to hang")
    ann.app.call("clock.skip", seconds=60)
    with refused(r"^Checking the server ran out of time after 60 seconds and was stopped\.$"):
        hanging.result(PATIENCE)
    wait_for(lambda: not server.succeeds("pgrep --full 'slee[p] 1000|sshd: roo[t]'"), "the step to end on the server")

    # Another installation is still setting the node up there.
    server.run("rm", uname)
    server.run("install -d -m 0700 /var/lib/kalvoren")
    server.spawn("flock", "/var/lib/kalvoren/init.lock", "sleep", "1000")
    wait_for(lambda: server.succeeds("pgrep --full 'slee[p] 1000'"), "the other installation")
    with refused(r"^Another installation is still running on this server\. Try again once it has ended\.$"):
        ann.app.call("net.add_server", **fields)
    server.run("pkill --full 'slee[p] 1000'")
    assert "klv" not in server.output("ls /tmp | grep -v systemd-private", check=False)
    assert "six" not in ann.app.call("net.state")["nodes"]
